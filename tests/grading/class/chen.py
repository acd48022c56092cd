# The hash table dialogue in Python, byte for byte: input and output as bytes.
import struct
import sys

out = sys.stdout.buffer
pending = []


def word():
    """The next whitespace-delimited word, reading a line only when needed."""
    while not pending:
        line = sys.stdin.buffer.readline()
        if not line:
            return None
        pending.extend(line.split())
    return pending.pop(0)


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def my_hash(key, m):
    total = 0
    for i, byte in enumerate(key):
        val = byte if byte < 128 else byte | 0xFFFFFF00
        total = (total + (val << (8 * (i % 4)))) & 0xFFFFFFFF
    return total % m


out.write(b"Hash Table - Linear Probing (Practice - solved)\n")
out.write(b"Enter an INTEGER SIZE for your hash table (M): ")
out.flush()
size = word()
# A sign and digits, as formatted input reads them; what follows the digits in
# the same word is the first key.
digits = 1 if size is not None and size[:1] in (b"+", b"-") else 0
while size is not None and size[digits:digits + 1].isdigit():
    digits += 1
if size is None or not size[:digits].lstrip(b"+-") or int(size[:digits]) < 1:
    sys.exit(1)
m = int(size[:digits])
if size[digits:]:
    pending.insert(0, size[digits:])
out.write(b"Your hash function will create values from zero to %d\n" % (m - 1))
keys = [b""] * m
counts = [0] * m
used = 0
while True:
    out.write(b"\nEnter a key word to insert: ")
    out.flush()
    key = word()
    if key is None:
        sys.exit(0)
    home = my_hash(key, m)
    out.write(b"Your key word hashed to %d\n" % home)
    target = home
    if counts[home]:
        out.write(b"COLLISION - " + key + b" collides with " + keys[home] + b"\n")
        collisions = 1
        while True:
            out.write(b"probing after collision %d with slobe = 5...\n" % collisions)
            target = (home + collisions * 5 % m) % m
            collisions += 1
            if collisions == 10000:
                target = -1
                break
            if not counts[target]:
                break
    if target < 0:
        out.write(b"Abort infinite loop in hash table\n")
        continue
    keys[target] = key
    counts[target] = 1
    used += 1
    out.write(b"".join(k + b", " for k in keys) + b"\n")
    factor = single(single(used) / single(m))
    out.write(b"Table load factor = " + (b"%g" % factor) + b"\n")
