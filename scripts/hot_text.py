#!/usr/bin/env python3
"""Writes cmake/hot_text.txt, the functions of the program that its usual
runs execute, which the link places side by side at the start of the
program's code (cmake/layout.cmake).

The kernel maps a program's code in blocks of 64 kB around each page first
touched, so that a few small functions scattered over megabytes of code keep
most of it resident; side by side, the code that a dialogue session runs
fills a few blocks. The runs: a dialogue session (the Perseids' parent, 2026,
two screens, quit: examples/PER.txt; S below), `shower predict` of the same
orbit (P) and `shower --version` (V), each under callgrind (valgrind,
Debian's package valgrind), which names every function that executed an
instruction. The functions are listed in groups by the runs that execute
them, in the order S and V only, S only, S and P only, all three, P and V
only, P only, V only: each run's functions then lie side by side, the
session's and predict's wholly, those of --version but for the small groups
between. Within a group the functions come by the instructions spent in
them, each once, by its symbol (the name of its section under
-ffunction-sections; a name ending in .cold is the part of a function that
the compiler put aside as seldom run, which a run took nevertheless).

A function renamed or added since the list was written is only placed among
the others: the program computes the same, its code resident is larger. Run
again after larger changes, on a build of the program (Release, as the
README's commands build it):

    /usr/bin/python3 scripts/hot_text.py build/shower

Usage: scripts/hot_text.py PROGRAM [--output cmake/hot_text.txt]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ORBIT = ["--q", "0.95951616", "--e", "0.96322576", "--peri", "152.98217", "--node", "139.38119",
         "--incl", "113.45382", "--perihelion", "1992-12-11.99978", "--year", "2026"]
RUNS = [
    ("S", "a dialogue session (examples/PER.txt)", [], os.path.join(ROOT, "examples", "PER.txt")),
    ("P", "shower predict of the same orbit", ["predict"] + ORBIT, None),
    ("V", "shower --version", ["--version"], None),
]
# The groups of functions by the runs that execute them, in the order listed.
GROUPS = ["SV", "S", "SP", "SPV", "PV", "P", "V"]
# A line of callgrind_annotate: cost, its share, "file:function [object]"
# (the file is ??? without debugging information; the names are mangled).
LINE = re.compile(r"^\s*[\d,]+\s+(?:\([^)]*\)\s+)?\S*?:(\S+) \[(.+)\]$")


def functions(program, args, stdin_path, workdir):
    """The program's functions that one run executes, the costliest first."""
    out = os.path.join(workdir, "callgrind.out")
    with open(stdin_path if stdin_path else os.devnull, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
                        program] + args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    report = subprocess.run(["callgrind_annotate", "--threshold=100", out], capture_output=True, text=True,
                            check=True).stdout
    names = []
    for line in report.splitlines():
        m = LINE.match(line)
        if not m or os.path.realpath(m.group(2)) != program or m.group(1).startswith("0x"):
            continue  # another object's, or code without a symbol (the C runtime's start)
        # A name marked 'N is a recursion depth of the same function.
        name = re.sub(r"'\d+$", "", m.group(1))
        names.append(name)
        # A constructor or destructor has two symbols at the same code (C1
        # and C2, D1 and D2), callgrind naming either, and its section is
        # named after the second.
        alias = re.sub(r"([CD])1([EI])", r"\g<1>2\g<2>", name)
        if alias != name:
            names.append(alias)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--output", default=os.path.join(ROOT, "cmake", "hot_text.txt"))
    opts = parser.parse_args()
    program = os.path.realpath(opts.program)
    order, runs = [], {}  # every function in the order the runs name them; the runs naming each
    with tempfile.TemporaryDirectory() as workdir:
        for key, title, args, stdin_path in RUNS:
            names = functions(program, args, stdin_path, workdir)
            if not names:
                sys.exit(f"hot_text.py: callgrind names no function of {program} in {title}")
            for n in names:
                if n not in runs:
                    order.append(n)
                    runs[n] = ""
                if key not in runs[n]:
                    runs[n] += key
    titles = {key: title for key, title, _, _ in RUNS}
    lines = []
    for group in GROUPS:
        names = [n for n in order if sorted(runs[n]) == sorted(group)]
        lines.append(f"# {len(names)} functions of " + " and ".join(titles[k] for k in group) +
                     ("" if len(group) == len(RUNS) else " only"))
        lines += names
    listed = order
    with open(opts.output, "w", encoding="ascii") as f:
        f.write("# The functions of the program that its usual runs execute, placed side by side at the start\n"
                "# of its code (cmake/layout.cmake). Written by scripts/hot_text.py: do not edit.\n")
        f.write("\n".join(lines) + "\n")
    print(f"{opts.output}: {len(listed)} functions")


if __name__ == "__main__":
    main()
