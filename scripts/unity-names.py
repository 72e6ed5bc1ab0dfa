#!/usr/bin/env python3
"""Lists file-local names that two files of one area share.

An area's files are compiled in batches (a unity build), so a helper in an anonymous namespace
or a static function of one file meets those of the others in its batch. Which files share a
batch changes as files are added, so every pair in the area counts.

    unity-names.py <src folder> <area> [<area> ...]

Prints each shared name with its files and exits 1 when there is one. The reading is textual:
top-level declarations of anonymous namespaces and file-level statics.
"""
import collections
import os
import re
import sys


def block_end(text, start):
    depth = 1
    i = start
    while depth and i < len(text):
        if text[i] == '{':
            depth += 1
        elif text[i] == '}':
            depth -= 1
        i += 1
    return i - 1


def top_level(body):
    # Keeps the text at depth 0; a braced body ends a statement.
    out, depth = [], 0
    for c in body:
        if c == '{':
            depth += 1
            if depth == 1:
                out.append(';')
        elif c == '}':
            depth -= 1
            if depth == 0:
                out.append(';')
        elif depth == 0:
            out.append(c)
    return ''.join(out)


def file_local_names(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    names = set()
    for m in re.finditer(r'namespace\s*\{', text):
        body = text[m.end():block_end(text, m.end())]
        for statement in top_level(body).split(';'):
            statement = ' '.join(statement.split())
            if not statement or statement.startswith('#'):
                continue
            kind = re.match(r'(?:template\s*<.*?>\s*)?(?:struct|class|enum(?:\s+class)?|union|using)\s+(\w+)',
                            statement)
            if kind:
                names.add(kind.group(1))
                continue
            head = statement.split('=')[0]
            while True:  # template arguments name no declaration: std::function<void()> &hook()
                shorter = re.sub(r'<[^<>]*>', '', head)
                if shorter == head:
                    break
                head = shorter
            call = re.search(r'((?:\w+::)*)([A-Za-z_]\w*)\s*\(', head)
            if call and call.group(1):
                continue  # a member of a class named above: Record::run() clashes with no run()
            call = re.search(r'([A-Za-z_]\w*)\s*\(', head)
            if call and call.group(1) not in ('decltype', 'alignas'):
                names.add(call.group(1))
                continue
            variable = re.search(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?$', head.strip())
            if variable:
                names.add(variable.group(1))
    for m in re.finditer(r'^static\s+[^;{(=]*?([A-Za-z_]\w*)\s*\(', text, re.M):
        names.add(m.group(1))
    return names


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    root, areas = sys.argv[1], sys.argv[2:]
    found = 0
    for area in areas:
        owners = collections.defaultdict(list)
        for folder, _, files in os.walk(os.path.join(root, area)):
            for name in sorted(files):
                if name.endswith('.cpp'):
                    path = os.path.join(folder, name)
                    for local in file_local_names(path):
                        owners[local].append(os.path.relpath(path, root))
        for local, paths in sorted(owners.items()):
            if len(paths) > 1:
                found += 1
                print(f'{area}: "{local}" in {", ".join(sorted(paths))}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
