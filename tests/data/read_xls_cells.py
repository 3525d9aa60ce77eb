#!/usr/bin/python3
"""Prints cells of an .xls as xlrd reads them: "Sheet!A1<TAB>value" per line.

Numbers are printed with repr() so that the caller sees exactly the double
stored in the file; texts as they are; empty cells as an empty value.
"""
import re
import sys

import xlrd


def column_index(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1


book = xlrd.open_workbook(sys.argv[1])
for ref in sys.argv[2:]:
    sheet_name, cell = ref.rsplit("!", 1)
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", cell)
    sheet = book.sheet_by_name(sheet_name)
    row, col = int(m.group(2)) - 1, column_index(m.group(1))
    value = ""
    if row < sheet.nrows and col < sheet.ncols:
        c = sheet.cell(row, col)
        if c.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
            value = repr(float(c.value))
        elif c.ctype == xlrd.XL_CELL_TEXT:
            value = c.value
    print(f"{ref}\t{value}")
