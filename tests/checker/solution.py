#!/usr/bin/env python3
# A plain Python solution of the exercise, for the checker's tests: print with
# flush=True after every prompt and line. With the argument "unflushed" it
# never flushes, as many first solutions do, and then holds its prompts in
# the pipe's buffer while it waits for input.
import itertools
import sys

FLUSH = "unflushed" not in sys.argv[1:]
# With "str-split" it splits its lines as text, at Unicode whitespace too.
STR_SPLIT = "str-split" in sys.argv[1:]


def say(text, end="\n"):
    print(text, end=end, flush=FLUSH)


def words():
    # Read as bytes and split at the ASCII whitespace alone, as formatted input
    # does: str.split() would also split at 0x1C..0x1F and the Unicode spaces.
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            return
        if STR_SPLIT:
            yield from line.decode("utf-8", "surrogateescape").split()
            continue
        for word in line.split():
            yield word.decode("utf-8", "surrogateescape")


def size(typed):
    # A sign and digits; what follows them in the same word is the first key.
    word = next(typed)
    end = 1 if word[:1] in ("+", "-") else 0
    while end < len(word) and word[end].isascii() and word[end].isdigit():
        end += 1
    rest = word[end:]
    return int(word[:end]), ([rest] if rest else [])


def my_hash(word, m):
    total = 0
    for i, byte in enumerate(word.encode("utf-8", "surrogateescape")):
        value = byte if byte < 0x80 else byte - 256
        total = (total + ((value & 0xFFFFFFFF) << (8 * (i % 4)))) & 0xFFFFFFFF
    return total % m


def load_factor(used, m):
    import struct
    quotient = struct.unpack("f", struct.pack("f", used / m))[0]
    return "%g" % quotient


def main():
    typed = words()
    say("Hash Table - Linear Probing (Practice - solved)")
    say("Enter an INTEGER SIZE for your hash table (M): ", end="")
    m, rest = size(typed)
    typed = itertools.chain(rest, typed)
    say("Your hash function will create values from zero to %d" % (m - 1))
    keys = [""] * m
    counts = [0] * m
    used = 0
    while True:
        say("\nEnter a key word to insert: ", end="")
        word = next(typed, None)
        if word is None:
            say("")
            return
        bucket = my_hash(word, m)
        say("Your key word hashed to %d" % bucket)
        target = bucket
        if counts[bucket]:
            say("COLLISION - %s collides with %s" % (word, keys[bucket]))
            collisions = 1
            while True:
                say("probing after collision %d with slobe = 5..." % collisions)
                target = (bucket + 5 * collisions % m) % m
                collisions += 1
                if collisions == 10000:
                    target = -1
                    break
                if not counts[target]:
                    break
            if target < 0:
                say("Abort infinite loop in hash table")
                continue
        keys[target] = word
        counts[target] = 1
        used += 1
        say("".join(key + ", " for key in keys))
        say("Table load factor = " + load_factor(used, m))


main()
