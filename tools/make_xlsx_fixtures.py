#!/usr/bin/env python3
"""Writes the small hand-made .xlsx fixtures of the workbook layer's tests.

Each fixture shows one thing that office applications write but our example
forms (which LibreOffice writes) do not: shared formulas, the 1904 date
system, rows without numbers, prefixed element names, broken packages.
"""
import os
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
FIXED_TIME = (2023, 1, 2, 3, 4, 6)


def content_types(sheets, extra=""):
    overrides = "".join(
        f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        for i in range(1, sheets + 1))
    return (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/styles.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            + overrides + extra + '</Types>')


ROOT_RELS = (DECL + f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
             'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
             'Target="xl/workbook.xml"/></Relationships>')


def workbook_rels(sheets, extra=""):
    rels = "".join(
        f'<Relationship Id="rId{i}" Type="{REL}/worksheet" Target="worksheets/sheet{i}.xml"/>'
        for i in range(1, sheets + 1))
    return (DECL + f'<Relationships xmlns="{PKG}">' + rels +
            f'<Relationship Id="rIdS" Type="{REL}/styles" Target="styles.xml"/>'
            f'<Relationship Id="rIdT" Type="{REL}/sharedStrings" Target="/xl/sharedStrings.xml"/>'
            + extra + '</Relationships>')


def workbook(names, pr="", defined=""):
    sheets = "".join(f'<sheet name="{n}" sheetId="{i}" r:id="rId{i}"/>' for i, n in enumerate(names, 1))
    return (DECL + f'<workbook xmlns="{MAIN}" xmlns:r="{REL}">{pr}<sheets>{sheets}</sheets>{defined}'
            '<calcPr calcId="191029"/></workbook>')


# Style 0 general, 1 built-in date (14), 2 custom date with a locale prefix,
# 3 amount with borders, 4 custom time.
STYLES = (DECL + f'<styleSheet xmlns="{MAIN}"><numFmts count="3">'
          '<numFmt numFmtId="165" formatCode="[$-409]dd\\.mm\\.yyyy;@"/>'
          '<numFmt numFmtId="166" formatCode="#,##0.00"/>'
          '<numFmt numFmtId="167" formatCode="&quot;Iznos:&quot; #,##0.00"/></numFmts>'
          '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
          '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
          '<border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/><diagonal/></border></borders>'
          '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
          '<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
          '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="166" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>'
          '<xf numFmtId="167" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '</cellXfs></styleSheet>')

SHARED = (DECL + f'<sst xmlns="{MAIN}" count="3" uniqueCount="3">'
          '<si><t>Bilanca</t></si>'
          '<si><r><t>Ukupno </t></r><r><rPr><b/></rPr><t>aktiva</t></r><rPh sb="0" eb="1"><t>X</t></rPh></si>'
          '<si><t>red_x000D_novi</t></si></sst>')


def sheet(rows, before="", after=""):
    return DECL + f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}">{before}<sheetData>{rows}</sheetData>{after}</worksheet>'


def write(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def standard(names, sheets_xml, pr="", defined="", extra_parts=(), extra_types="", extra_rels=""):
    parts = [("[Content_Types].xml", content_types(len(names), extra_types)),
             ("_rels/.rels", ROOT_RELS),
             ("xl/workbook.xml", workbook(names, pr, defined)),
             ("xl/_rels/workbook.xml.rels", workbook_rels(len(names), extra_rels)),
             ("xl/styles.xml", STYLES),
             ("xl/sharedStrings.xml", SHARED)]
    parts += [(f"xl/worksheets/sheet{i}.xml", x) for i, x in enumerate(sheets_xml, 1)]
    parts += list(extra_parts)
    return parts


def main(out):
    os.makedirs(out, exist_ok=True)

    # Cell kinds as Excel stores them; rows 5 and 6 carry no row numbers.
    kinds = sheet(
        '<row r="1" spans="1:4"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
        '<c r="C1" t="inlineStr"><is><t xml:space="preserve"> razmak </t></is></c><c r="D1" t="s"><v>2</v></c></row>'
        '<row r="2"><c r="A2"><v>42</v></c><c r="B2"><v>-13.27</v></c><c r="C2" s="3"><v>1234567.89</v></c>'
        '<c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#DIV/0!</v></c></row>'
        '<row r="3"><c r="A3" s="1"><v>44562</v></c><c r="B3" s="2"><v>44926</v></c><c r="C3" s="4"><v>44926</v></c>'
        '<c r="D3" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="E3" s="1"/></row>'
        '<row r="4"><c r="A4"><f>A2*2</f><v>84</v></c><c r="B4" t="d"><v>2021-02-28T12:30:00</v></c></row>'
        '<row><c><v>5</v></c><c t="inlineStr"><is><t>bez oznake</t></is></c></row>'
        '<row><c r="B6"><v>6</v></c></row>'
        '<row r="8" customFormat="1" s="3"><c r="A8"><v>8</v></c></row>',
        before='<dimension ref="A1:E8"/><cols><col min="6" max="6" width="12" style="3" customWidth="1"/></cols>')
    write(os.path.join(out, "cell-kinds.xlsx"), standard(["Vrijednosti"], [kinds]))

    # A shared formula group, a formula with absolute parts, and a calculation chain.
    shared = sheet(
        '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2+$A$1</f><v>3</v></c></row>'
        '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>5</v></c></row>'
        '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>7</v></c></row>'
        '<row r="4"><c r="A4"><f>SUM(A1:A3)</f><v>6</v></c><c r="B4"><f>SUM(B1:B3)</f><v>15</v></c></row>')
    chain = DECL + f'<calcChain xmlns="{MAIN}"><c r="B1" i="1"/><c r="A4"/><c r="B4"/></calcChain>'
    write(os.path.join(out, "shared-formulas.xlsx"),
          standard(["Formule", "Drugi"], [shared, sheet('<row r="1"><c r="A1"><f>Formule!A4+1</f><v>7</v></c></row>')],
                   extra_parts=[("xl/calcChain.xml", chain)],
                   extra_types='<Override PartName="/xl/calcChain.xml" '
                               'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>',
                   extra_rels=f'<Relationship Id="rIdC" Type="{REL}/calcChain" Target="calcChain.xml"/>'))

    # The 1904 date system: serial 0 is 1 January 1904.
    dates = sheet('<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>43100</v></c></row>')
    write(os.path.join(out, "date1904.xlsx"), standard(["Datumi"], [dates], pr='<workbookPr date1904="1"/>'))

    # Element names with a namespace prefix, as some generators write them.
    prefixed = (DECL + f'<x:worksheet xmlns:x="{MAIN}"><x:sheetData><x:row r="2"><x:c r="B2"><x:v>7</x:v></x:c>'
                '</x:row></x:sheetData></x:worksheet>')
    write(os.path.join(out, "prefixed.xlsx"), standard(["Prefiks"], [prefixed]))

    with open(os.path.join(out, "not-a-zip.xlsx"), "w") as f:
        f.write("AOP;Naziv;Prethodna;Tekuca\n1;x;1;2\n")
    write(os.path.join(out, "no-workbook.xlsx"), [("docProps/app.xml", DECL + "<Properties/>")])
    write(os.path.join(out, "malformed-sheet.xlsx"),
          standard(["Lomljen"], [DECL + f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1"><v>1</v></row>']))
    # Two megabytes of zeros that compress to almost nothing: the tests open it
    # with a one-megabyte bound to show that a package inflating past its bound is refused.
    write(os.path.join(out, "inflates.xlsx"),
          standard(["Velik"], [sheet("")], extra_parts=[("xl/media/zeros.bin", b"\0" * (2 << 20))]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "xlsx"))
