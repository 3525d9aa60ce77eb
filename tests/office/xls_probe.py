#!/usr/bin/python3
"""Prints what a legacy .xls workbook holds, one fact per line, in a stable
order, so that two workbooks can be compared line by line: sheets in order,
merged cells, column widths, print areas, and every non-empty cell with its
type, value and number format."""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for index, name in enumerate(book.sheet_names()):
        print(f"sheet {index} {name}")
    areas = set()
    for name in book.name_obj_list:
        if name.name.lower() in ("print_area", "_xlnm.print_area") and name.result is not None:
            areas.add(name.result.text)
    for area in sorted(areas):
        print(f"printarea {area}")
    for sheet in book.sheets():
        for rlo, rhi, clo, chi in sorted(sheet.merged_cells):
            print(f"merged {sheet.name} {rlo} {rhi} {clo} {chi}")
        for column, info in sorted(sheet.colinfo_map.items()):
            print(f"width {sheet.name} {column} {info.width}")
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                cell = sheet.cell(row, column)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                value = cell.value
                if isinstance(value, float):
                    value = repr(round(value, 6))
                xf = book.xf_list[sheet.cell_xf_index(row, column)]
                fmt = book.format_map[xf.format_key].format_str
                print(f"cell {sheet.name} {row + 1} {column + 1} {cell.ctype} {value} | {fmt}")


if __name__ == "__main__":
    main(sys.argv[1])
