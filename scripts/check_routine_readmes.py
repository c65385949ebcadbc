#!/usr/bin/env python3
"""Checks that every source folder has a README.md and that the all-capital routines the headers
declare are each listed in one of them, in the README's routine table (a row "| NAME | meaning |
file |"), with a file that exists in that README's folder, and that none of those routines
takes a name C++ reserves (an underscore and a capital letter first).

    scripts/check_routine_readmes.py [top of the worktree]
"""
import glob
import os
import re
import sys

# A declaration: a type (or a closing template bracket, pointer or reference) before the name.
DECLARED = re.compile(r'(?:[\w>]\s+|[&*]\s*)(_?[A-Z][A-Z0-9_]+)\s*\(')
ROW = re.compile(r'^\|\s*`?(_?[A-Z][A-Z0-9_]+)`?\s*\|[^|\n]*\|\s*`?([\w./]+)`?\s*\|\s*$', re.M)
NOT_TYPES = {'return', 'new', 'case', 'else'}


def code_only(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r'^\s*#.*$', '', text, flags=re.M)


def declared(header):
    code = code_only(open(header, encoding='utf-8', errors='replace').read())
    names = set()
    for m in DECLARED.finditer(code):
        before = code[:m.start(1)].split()
        if before and before[-1] not in NOT_TYPES:
            names.add(m.group(1))
    return names


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else '.'
    src = os.path.join(top, 'src')
    faults = []
    listed = {}
    for folder in sorted(d for d in glob.glob(os.path.join(src, '*')) if os.path.isdir(d)):
        readme = os.path.join(folder, 'README.md')
        if not os.path.isfile(readme):
            faults.append(f'{os.path.relpath(folder, top)} has no README.md')
            continue
        for name, file in ROW.findall(open(readme, encoding='utf-8').read()):
            listed.setdefault(name, []).append(os.path.relpath(readme, top))
            if not os.path.isfile(os.path.join(folder, file)):
                faults.append(f'{os.path.relpath(readme, top)}: {name} lives in {file}, which is not there')
    for header in sorted(glob.glob(os.path.join(src, '*', '*.h'))):
        for name in sorted(declared(header)):
            if name.startswith('_'):
                faults.append(f'{os.path.relpath(header, top)} declares {name}: names that begin with an '
                              'underscore and a capital are reserved to the compiler and its library')
            elif name not in listed:
                faults.append(f'{os.path.relpath(header, top)} declares {name}, which no README lists')
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
