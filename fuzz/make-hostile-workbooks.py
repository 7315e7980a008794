#!/usr/bin/env python3
"""Writes the small hostile workbooks of tests/data/xlsx-regressions/.

Each one goes past one limit of the workbook reader, or reproduces a fault that was fixed; the
test tst_xlsxreader replays every file of the folder and checks the refusal of each. Run it again
after changing a limit:  python3 fuzz/make-hostile-workbooks.py tests/data/xlsx-regressions
"""
import os
import struct
import sys
import zipfile

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
REL = ('<Relationship Id="{id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
       'relationships/{kind}" Target="{target}"/>')
SHEETS = '<sheet name="Eleve" sheetId="1" r:id="rId1"/>'


def workbook_xml(sheets=SHEETS):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets>' + sheets + '</sheets></workbook>')


def workbook_rels(extra=''):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + REL.format(id='rId1', kind='worksheet', target='worksheets/sheet1.xml')
            + REL.format(id='rId2', kind='styles', target='styles.xml')
            + REL.format(id='rId3', kind='sharedStrings', target='sharedStrings.xml')
            + extra + '</Relationships>')


def sheet_xml(rows):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData>' + rows + '</sheetData></worksheet>')


def styles_xml(xfs='<xf numFmtId="0"/>'):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<cellXfs>' + xfs + '</cellXfs></styleSheet>')


def shared_xml(items):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            + items + '</sst>')


def package(path, sheet='', workbook=None, rels=None, styles=None, shared=None, extra=()):
    parts = [('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', ROOT_RELS),
             ('xl/workbook.xml', workbook or workbook_xml()),
             ('xl/_rels/workbook.xml.rels', rels or workbook_rels()),
             ('xl/worksheets/sheet1.xml', sheet_xml(sheet) if not sheet.startswith('<?') else sheet),
             ('xl/styles.xml', styles or styles_xml()),
             ('xl/sharedStrings.xml', shared or shared_xml('<si><t>a</t></si>'))]
    parts.extend(extra)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, text in parts:
            z.writestr(name, text.encode('utf-8') if isinstance(text, str) else text)


def declare_size(path, part, size):
    """Rewrites the uncompressed size that the local header and the central directory declare
    for one part, as a package that claims a part larger than the inflation budget does."""
    data = bytearray(open(path, 'rb').read())
    name = part.encode()
    at = 0
    while True:
        at = data.find(b'PK\x03\x04', at)
        if at < 0:
            break
        n = struct.unpack_from('<H', data, at + 26)[0]
        if data[at + 30:at + 30 + n] == name:
            struct.pack_into('<I', data, at + 22, size)
        at += 4
    at = 0
    while True:
        at = data.find(b'PK\x01\x02', at)
        if at < 0:
            break
        n = struct.unpack_from('<H', data, at + 28)[0]
        if data[at + 46:at + 46 + n] == name:
            struct.pack_into('<I', data, at + 24, size)
        at += 4
    open(path, 'wb').write(bytes(data))


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    # Faults that were fixed: an empty cell whose reference has no column after a cell with a
    # value stored its text before the first column; row numbers outside the digits.
    for name, ref in (('cell-ref-no-column', '1'), ('cell-ref-fraction', '0.25'),
                      ('cell-ref-at-sign', '@')):
        package(p(name + '.xlsx'), '<row r="1"><c r="A1"><v>5</v></c><c r="%s"/></row>' % ref)
    package(p('row-number-min-int64.xlsx'),
            '<row r="-9223372036854775808"><c r="A1"><v>1</v></c></row>')
    package(p('row-number-zero.xlsx'),
            '<row r="1"><c r="A1"><v>1</v></c></row><row r="0"/><row r="2"/>')
    package(p('row-number-with-blank.xlsx'), '<row r=" 3"><c r="A3"><v>1</v></c></row>')
    # Not refused: a cell between two rows belongs to neither.
    package(p('cell-between-rows.xlsx'),
            '<row r="1"><c r="A1"><v>1</v></c></row><c r="B1"><v>99</v></c>'
            '<row r="2"><c r="C2"><v>3</v></c></row>')
    # One file for each limit.
    package(p('limit-rows.xlsx'), '<row r="1048577"><c r="A1048577"><v>1</v></c></row>')
    package(p('limit-value-chars.xlsx'),
            '<row r="1"><c r="A1"><v>' + '9' * 2_000_000 + '</v></c></row>')
    package(p('limit-inline-chars.xlsx'),
            '<row r="1"><c r="A1" t="inlineStr"><is><t>' + 'x' * 200_000 + '</t></is></c></row>')
    package(p('limit-shared-string-chars.xlsx'), '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
            shared=shared_xml('<si><t>' + 'y' * 40_000 + '</t></si>'))
    package(p('limit-shared-strings.xlsx'), '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
            shared=shared_xml('<si><t>a</t></si>' * 1_000_001))
    package(p('limit-shared-chars-total.xlsx'), '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
            shared=shared_xml(('<si><t>' + 'z' * 32_000 + '</t></si>') * 1_050))
    package(p('limit-sheets.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row>',
            workbook=workbook_xml(SHEETS + '<sheet name="s" sheetId="2" r:id="rId9"/>' * 10_000))
    package(p('limit-relationships.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row>',
            rels=workbook_rels(REL.format(id='rIdX', kind='worksheet', target='x.xml') * 100_000))
    package(p('limit-cell-formats.xlsx'), '<row r="1"><c r="A1" s="1"><v>1</v></c></row>',
            styles=styles_xml('<xf/>' * 200_001))
    package(p('limit-inflated-bytes.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row>')
    declare_size(p('limit-inflated-bytes.xlsx'), 'xl/worksheets/sheet1.xml', 600 * 1024 * 1024)
    # A part that declares less than it inflates to: refused once it passes its declared size,
    # not after the whole budget.
    package(p('limit-inflated-beyond-declared.xlsx'),
            '<row r="1"><c r="A1"><v>1</v></c></row>' + ' ' * 100_000)
    declare_size(p('limit-inflated-beyond-declared.xlsx'), 'xl/worksheets/sheet1.xml', 1000)
    package(p('limit-doctype.xlsx'),
            '<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa">'
            '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row>'
            '</sheetData></worksheet>')
    package(p('limit-duplicate-entries.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row>',
            extra=[('XL/Worksheets/Sheet1.xml', sheet_xml(''))])
    with open(p('limit-compound-file.xlsx'), 'wb') as f:
        f.write(bytes.fromhex('d0cf11e0a1b11ae1') + bytes(504))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'tests/data/xlsx-regressions')
