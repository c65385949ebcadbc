#!/usr/bin/env python3
"""Rewrites the includes of the split screen headers (dialog.h, field_editor.h).

Every file that reached an old header, directly or through other project headers, now includes
the new headers whose names it uses itself, and no longer the old one; the run of includes it
lands in is kept in order. Run from the top of a worktree, before any other edit of includes:
    scripts/split_headers.py            (walks src tests bench)
"""
import os
import re

SPLITS = {
    'screen/dialog.h': [
        ('screen/message_box.h', r'\bZDIALOGBOX\b|\bZDIALOGSET\b|\bDialogArea\b'),
        ('screen/pick_list.h', r'\bZPOP\b|\bPopArgs\b|\bPickItem\b'),
        ('screen/yes_no.h', r'\baskYesNo\b'),
        ('screen/alerts.h', r'\bZERRORBEEP\b|\bZALERT\b|\bZEBEEP\b|\bZABEEP\b|\bZGETBEEP\b'),
        ('screen/progress_bar.h', r'\bZDISPGRAPH\b'),
        ('screen/graph_picker.h', r'\bZASCIILIST\b|\bZGETGRAPH\b'),
    ],
    'screen/field_editor.h': [
        ('screen/field_editor.h', r'\bZGET\s*\(|\bGetArgs\b'),
        ('screen/field_number.h', r'\b(fieldNumber|setFieldNumber|fieldNumberDeclared|forgetFieldNumber)\b'),
        ('screen/form_keys.h', r'\bZEDITNO\b|\bZBKEY\b|\bZSETGET\b'),
        ('screen/key_names.h', r'\bZIKEYTOC\b|\bZCKEYTOI\b'),
        ('screen/editor_settings.h', r'\bZKEYON\b|\bZSET\b'),
        ('screen/edit_copies.h', r'\bRecordView\b|\bEditCopies\b|\bZCHANGED\b'),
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
