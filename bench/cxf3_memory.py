#!/usr/bin/env python3
"""Peak memory of reading CxF3 documents: the tool's peak resident set size
against the documented bound (four times the document's size plus 64 MiB,
never more than 300 MB).

    bench/cxf3_memory.py [SPEKTREL_BINARY]

Five documents are generated, deterministically, in a scratch directory:

- tiny:      one object, for the fixed part of the program's memory;
- elements:  one object and `<a/>` elements up to just under the 64 MiB limit
             (the smallest elements a document can be made of);
- spectra:   one object with, beside its spectrum, empty spectra under a
             second colour specification up to just under the limit (the
             smallest elements the reader has to keep something of);
- ids:       the same, each empty spectrum under a colour specification of
             its own (the most the reader keeps for the fewest bytes: a
             record, an Id and its index entry for each);
- ordinary:  objects as measuring software writes them (Id, Name, GUID, a
             creation date, spectra under M0, M1 and M2 with 36 values each),
             about 60 MB.

Each is read with `spektrel color --quiet --format csv --color-specification
CS_M1 FILE` (its rows discarded) and with the Python binding's
`read_spectra(FILE, color_specification="CS_M1")`, and the peak resident set size
of each process (`/usr/bin/time -f %M`, what `/usr/bin/time -v` prints as
"Maximum resident set size") is printed beside the document's size, the ratio
of the memory above the tiny document's (the program's own) to the size, and
the bound, which that memory must keep. Each
document is read twice and the smaller peak counts. Exits 1 when a document
is refused or a peak is above its bound. Not a test: it takes about a minute.
"""
import os
import random
import subprocess
import sys
import tempfile

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 64 << 20  # the readers' largest CxF3 document
MIB = 1 << 20
NAMES = ('tiny', 'elements', 'spectra', 'ids', 'ordinary')

HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core">\n<cc:Resources>\n')
COLOR_SPECIFICATION_ELEMENTS = ''.join(
    '<cc:ColorSpecificationCollection>\n' +
    ''.join('<cc:ColorSpecification Id="CS_M%d"><cc:MeasurementSpec><cc:MeasurementType>Spectrum_Reflectance'
            '</cc:MeasurementType><cc:WavelengthRange StartWL="380" Increment="10"/><cc:MeasurementCondition>M%d'
            '</cc:MeasurementCondition></cc:MeasurementSpec></cc:ColorSpecification>\n' % (m, m) for m in range(3)) +
    '</cc:ColorSpecificationCollection>\n')
TAIL = '</cc:Resources>\n</cc:CxF>\n'


def spectrum(generator):
    """36 reflectance factors 380 ... 730 nm of a smooth colour, four decimals."""
    level, slope = generator.uniform(0.05, 0.85), generator.uniform(-0.001, 0.001)
    return ' '.join('%.4f' % min(1.2, max(0.0, level + slope * (10 * i - 175))) for i in range(36))


def one_object(generator, number, conditions=(1,)):
    text = ('<cc:Object ObjectType="Target" Name="patch %d" Id="P%d" GUID="00000000-0000-4000-8000-%012d">\n'
            '<cc:CreationDate>2026-11-30T10:30:00</cc:CreationDate>\n<cc:ColorValues>\n' % (number, number, number))
    for condition in conditions:
        text += ('<cc:ReflectanceSpectrum ColorSpecification="CS_M%d" StartWL="380">%s</cc:ReflectanceSpectrum>\n'
                 % (condition, spectrum(generator)))
    return text + '</cc:ColorValues>\n</cc:Object>\n'


def filled(head, element, tail):
    """head, then `element` repeated up to just under the size limit, then tail."""
    room = LIMIT - 1024 - len(head) - len(tail)
    return head + element * (room // len(element)) + tail


def documents(directory):
    generator = random.Random(20270101)
    single = one_object(generator, 1)
    paths = {}

    def write(name, text):
        path = os.path.join(directory, name + '.cxf')
        with open(path, 'w', encoding='utf-8') as handle:
            handle.write(text)
        paths[name] = path

    write('tiny', HEAD + '<cc:ObjectCollection>\n' + single + '</cc:ObjectCollection>\n' + COLOR_SPECIFICATION_ELEMENTS + TAIL)
    write('elements', filled(HEAD + '<cc:ObjectCollection>\n' + single + '</cc:ObjectCollection>\n<cc:Filler>',
                             '<a/>', '</cc:Filler>\n' + COLOR_SPECIFICATION_ELEMENTS + TAIL))
    write('spectra', filled(HEAD + '<cc:ObjectCollection>\n' + single[:single.rindex('</cc:ColorValues>')],
                            '<ReflectanceSpectrum ColorSpecification="x"/>',
                            '</cc:ColorValues>\n</cc:Object>\n</cc:ObjectCollection>\n' + COLOR_SPECIFICATION_ELEMENTS + TAIL))
    head = HEAD + '<cc:ObjectCollection>\n' + single[:single.rindex('</cc:ColorValues>')]
    tail = '</cc:ColorValues>\n</cc:Object>\n</cc:ObjectCollection>\n' + COLOR_SPECIFICATION_ELEMENTS + TAIL
    ids, size, number = [head], len(head) + len(tail), 0
    while True:
        element = '<ReflectanceSpectrum ColorSpecification="%x"/>' % number
        if size + len(element) > LIMIT - 1024:
            break
        ids.append(element)
        size += len(element)
        number += 1
    write('ids', ''.join(ids) + tail)
    parts, size, number = [HEAD, '<cc:ObjectCollection>\n'], 0, 0
    while size < 60_000_000:
        number += 1
        parts.append(one_object(generator, number, (0, 1, 2)))
        size += len(parts[-1])
    parts += ['</cc:ObjectCollection>\n', COLOR_SPECIFICATION_ELEMENTS, TAIL]
    write('ordinary', ''.join(parts))
    return paths, number


def child_peak(command):
    """The command's peak resident set size in bytes, as /usr/bin/time -v gives
    it ("Maximum resident set size"). Measured by a small process of its own:
    Linux carries a process's peak across exec, so a child spawned by this
    script would count the script's own documents."""
    result = subprocess.run(['/usr/bin/time', '-f', 'peak %M'] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = result.stderr.decode('utf-8', 'replace').strip().splitlines()
    return int(lines[-1].split()[1]) * 1024


PYTHON_READ = """
import sys
sys.path.insert(0, sys.argv[1])
import spektrel
spektrel.read_spectra(sys.argv[2], color_specification="CS_M1")
"""


def python_with_numpy():
    """An interpreter the binding runs in (Debian's, which has python3-numpy), or None."""
    for candidate in ('/usr/bin/python3', sys.executable):
        if os.access(candidate, os.X_OK) and subprocess.run(
                [candidate, '-c', 'import numpy'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return candidate
    return None


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPOSITORY, 'build', 'cli', 'spektrel')
    if not os.access(binary, os.X_OK):
        print("no spektrel binary at '%s'; build it first" % binary, file=sys.stderr)
        return 2
    failed = False
    python = python_with_numpy()
    if python is None:
        print('no Python with numpy: the binding is not measured', file=sys.stderr)
    readers = ('tool', 'python') if python else ('tool',)
    with tempfile.TemporaryDirectory() as directory:
        paths, objects = documents(directory)
        peaks = {}
        for name in NAMES:
            path = paths[name]
            commands = {
                'tool': [binary, 'color', '--quiet', '--format', 'csv', '--color-specification', 'CS_M1', path],
                'python': [python, '-c', PYTHON_READ, os.path.join(REPOSITORY, 'python'), path],
            }
            for who in readers:
                command = commands[who]
                result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                if result.returncode != 0:
                    failed = True
                    print('%s (%s): refused (exit %d): %s' % (name, who, result.returncode,
                                                              result.stderr.decode('utf-8', 'replace')[-300:].strip()))
                peaks[name, who] = min(child_peak(command) for _ in range(2))
        heading = '| Document | Size | Tool: peak RSS | (peak − tiny) / size |'
        if python:
            heading += ' Python read_spectra: peak RSS | (peak − tiny) / size |'
        print(heading + ' Bound (4 × size + 64 MiB, ≤ 300 MB) |')
        print('|---|---:|' + '---:|---:|' * len(readers) + '---:|')
        for name in NAMES:
            size = os.path.getsize(paths[name])
            bound = min(4 * size + 64 * MIB, 300_000_000)
            row = ['%s%s' % (name, ' (%d objects)' % objects if name == 'ordinary' else ''), '%.1f MB' % (size / 1e6)]
            within = True
            for who in readers:
                peak, fixed = peaks[name, who], peaks['tiny', who]
                within = within and peak - fixed <= bound
                row += ['%.1f MB' % (peak / 1e6), '%.2f' % ((peak - fixed) / size)]
            failed = failed or not within
            row.append('%.1f MB, %s' % (bound / 1e6, 'within' if within else 'ABOVE'))
            print('| ' + ' | '.join(row) + ' |')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
