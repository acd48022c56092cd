#!/usr/bin/env python3
# A plain Python solution of the exercise, for the checker's tests: print with
# flush=True after every prompt and line. With the argument "unflushed" it
# never flushes, as many first solutions do, and then holds its prompts in
# the pipe's buffer while it waits for input.
import sys

FLUSH = "unflushed" not in sys.argv[1:]


def say(text, end="\n"):
    print(text, end=end, flush=FLUSH)


def words():
    while True:
        line = sys.stdin.readline()
        if not line:
            return
        yield from line.split()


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
    m = int(next(typed))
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
