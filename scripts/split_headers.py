#!/usr/bin/env python3
"""Rewrites the includes of the split headers (picture.h, search_defs.h, help.h, inventory.h,
lookup_tables.h, printer_setup.h, freeform.h).

Every file that reached an old header, directly or through other project headers, now includes
the new headers whose names it uses itself, and no longer the old one; the run of includes it
lands in is kept in order. Run from the top of a worktree, before any other edit of includes:
    scripts/split_headers.py            (walks src tests bench)
"""
import os
import re

SPLITS = {
    'values/picture.h': [
        ('values/picture.h', r'\bPicture\b|\bparsePicture\b|\bformatValue\b|\beditTemplate\b|\bisEditSlot\b|\bacceptTyped\b|\bvalueFromText\b'),
        ('values/date_format.h', r'\bDateSettings\b|\bformatDate\b|\bparseDate\b|\bdateToStorage\b|\bdateFromStorage\b'),
        ('values/number_format.h', r'\bformatNumber\b|\bparseNumber\b'),
    ],
    'browse/search_defs.h': [
        ('browse/search_defs.h', r'\bSARRAYS\b|\bSearchDefinition\b|\bSearchKey\b'),
        ('browse/key_select.h', r'\bFUNCTION10\b|\bAPISEL1\b'),
    ],
    'help/help.h': [
        ('help/context_help.h', r'\bZHELP\b|\binstallHelp\b'),
        ('help/help_topics.h', r'\bAD_TOPFILE\b|\bAD_HTOP\b|\bEAD_HTOP\b|\bAD_HTMEM\b'),
    ],
    'maint/inventory.h': [
        ('maint/system.h', r'\bE?SYSTEM\b'),
        ('maint/software.h', r'\bE?SOFTWRE\b'),
        ('maint/hardware.h', r'\bE?HARDWRE\b'),
    ],
    'maint/lookup_tables.h': [
        ('maint/vendor.h', r'\bE?VENDOR\b'),
        ('maint/type_codes.h', r'\bE?TYPES\b|\bE?HTYPE\b'),
    ],
    'output/printer_setup.h': [
        ('output/setprn.h', r'\bE?SETPRN\b|\bFUNPRNLIST\b|\bSPRNSC\b'),
        ('output/options_screen.h', r'\bOPTION\b|\bVOPTIONS\b|\bSOPTION\b'),
    ],
    'freeform/freeform.h': [
        ('freeform/generator.h', r'\bZFREE1?\b|\bGeneratorSession\b'),
        ('freeform/columns.h', r'\bZFREE2\b'),
    ],
}
NEW = {h for parts in SPLITS.values() for h, _ in parts}
ROOTS = ['src', 'tests', 'bench']
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def read(path):
    with open(path, encoding='utf-8', errors='surrogateescape') as f:
        return f.read()


def code_only(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'"(\\.|[^"\\\n])*"', '""', text)


def resolve(name, including):
    for base in (os.path.dirname(including), 'src', 'tests'):
        p = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(p):
            return p
    return None


def main():
    files = [os.path.join(d, n) for r in ROOTS for d, _, ns in os.walk(r) for n in ns
             if n.endswith(('.h', '.cpp'))]
    texts = {f: read(f) for f in files}
    edges = {f: [(n, resolve(n, f)) for n in INCLUDE.findall(texts[f])] for f in files}
    reach = {}

    def reached(f, seen=()):
        if f in reach:
            return reach[f]
        out = set()
        for name, target in edges.get(f, []):
            if name in SPLITS:
                out.add(name)
            if target and target not in seen and not (name in SPLITS or name in NEW):
                out |= reached(target, seen + (f,))
        reach[f] = out
        return out

    for f in files:
        if any(f.endswith('src/' + h) for h in NEW):
            continue
        old = reached(f)
        if not old:
            continue
        # The table engine is another branch's; only what a removed include forces changes there.
        if f.startswith('src/table/') and not set(INCLUDE.findall(texts[f])) & set(SPLITS):
            continue
        lines = texts[f].split('\n')
        code = code_only(texts[f])
        direct = set(INCLUDE.findall(texts[f]))
        wanted = []
        for o in old:
            wanted += [h for h, pattern in SPLITS[o] if re.search(pattern, code)]
        add = [h for h in dict.fromkeys(wanted) if h not in direct or h in SPLITS]
        olds = [i for i, l in enumerate(lines) if INCLUDE.match(l) and INCLUDE.match(l).group(1) in SPLITS]
        if olds:
            at = olds[0]
            for i in reversed(olds):
                del lines[i]
        elif add:
            quoted = [i for i, l in enumerate(lines) if l.startswith('#include "')]
            at = quoted[-1] + 1
        else:
            continue
        lines[at:at] = [f'#include "{h}"' for h in add]
        start = at
        while start > 0 and lines[start - 1].startswith('#include "'):
            start -= 1
        end = at
        while end < len(lines) and lines[end].startswith('#include "'):
            end += 1
        lines[start:end] = sorted(dict.fromkeys(lines[start:end]))
        new = '\n'.join(lines)
        if new != texts[f]:
            with open(f, 'w', encoding='utf-8', errors='surrogateescape') as out:
                out.write(new)
            print(f)


if __name__ == '__main__':
    main()
