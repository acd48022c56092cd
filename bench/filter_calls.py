#!/usr/bin/env python3
"""Reads the output of `strace -f --pidns-translation -o FILE`; prints the
system calls made by each process after it set a seccomp filter, and by
every process it started after that, with how often each was made and the
errors it returned: what the sandbox's programs call, and what the filter
refused them (ENOSYS, EPERM). Usage: filter_calls.py FILE..."""
import re, sys, collections
line_re = re.compile(r'^(\d+)\s+(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$')
end_re = re.compile(r'^(\d+)\s+\+\+\+ (exited|killed)')
ret_re = re.compile(r'\)\s+=\s+(-?\w+)(?:\s+(E[A-Z0-9]+))?')
events = collections.defaultdict(list)  # incarnation -> [(seq, name, ret, err, rest)]
current = {}   # pid -> incarnation
ended = set()
count = 0
start = {}
parent = {}    # incarnation -> (parent incarnation, seq)
awaited = {}   # pid -> (parent incarnation, seq): a child not yet seen
def incarnation(pid):
    global count
    inc = current.get(pid)
    if inc is None or inc in ended:
        count += 1
        inc = current[pid] = count
        if pid in awaited: parent[inc] = awaited.pop(pid)
    return inc
seq = 0
for path in sys.argv[1:]:
    for raw in open(path, errors='replace'):
        e = end_re.match(raw)
        if e:
            pid = int(e.group(1))
            if pid in current: ended.add(current[pid])
            continue
        m = line_re.match(raw)
        if not m: continue
        seq += 1
        pid = int(m.group(1)); rest = m.group(4)
        inc = incarnation(pid)
        if m.group(3) and rest.endswith('<unfinished ...>'):
            start[inc] = (seq, rest)
            continue
        name = m.group(2) or m.group(3)
        at, head = (start.pop(inc, (seq, '')) if m.group(2) else (seq, ''))
        r = ret_re.search(rest)
        ret, err = (r.group(1), r.group(2)) if r else (None, None)
        events[inc].append((at, name, ret, err, head + rest))
        t = re.search(r"/\* (\d+) in strace's PID NS", rest)
        if t: ret = t.group(1)
        if name in ('clone', 'fork', 'vfork', 'clone3') and ret and ret.isdigit():
            child = int(ret)
            c = current.get(child)
            if c is not None and c not in ended and c not in parent:
                parent[c] = (inc, at)
            else:
                awaited[child] = (inc, at)
since = {}
for inc, evs in events.items():
    for at, name, ret, err, rest in evs:
        if name in ('seccomp', 'prctl') and ret == '0' and ('SECCOMP_SET_MODE_FILTER' in rest or 'PR_SET_SECCOMP' in rest):
            since.setdefault(inc, at)
memo = {}
def filtered_from(inc, depth=0):
    if inc in memo: return memo[inc]
    best = since.get(inc)
    if inc in parent and depth < 1000:
        p, at = parent[inc]
        f = filtered_from(p, depth + 1)
        if f is not None and f < at: best = 0
    memo[inc] = best
    return best
counts = collections.Counter(); errors = collections.defaultdict(collections.Counter)
for inc, evs in events.items():
    f = filtered_from(inc)
    if f is None: continue
    for at, name, ret, err, rest in evs:
        if at > f or f == 0:
            counts[name] += 1
            if err: errors[name][err] += 1
for name, n in sorted(counts.items()):
    e = ' '.join(f'{k}:{v}' for k, v in errors[name].items())
    print(f'{name:24} {n:8} {e}')
