#!/usr/bin/python3
"""Prints every cell of the given .xls files as xlrd reads them, one
"file<TAB>Sheet!A1<TAB>value" line per non-empty cell. Numbers come with
repr() so that a difference in the last bit shows; dates as numbers."""
import sys

import xlrd


def column_letters(index):
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(65 + rest) + letters
    return letters


for path in sys.argv[1:]:
    try:
        book = xlrd.open_workbook(path)
    except Exception as error:  # a damaged form is a value to compare too
        print(f"{path}\t-\tunreadable: {type(error).__name__}")
        continue
    for sheet in book.sheets():
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = repr(float(cell.value))
                else:
                    value = str(cell.value)
                print(f"{path}\t{sheet.name}!{column_letters(col)}{row + 1}\t{value}")
