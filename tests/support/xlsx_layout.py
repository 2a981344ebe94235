#!/usr/bin/python3
"""Reads from a .xlsx what a spreadsheet shows in its window and LibreOffice does not tell when it
converts without one, one line per fact, for the tests to compare:

  SHEET!frozen<TAB>ROWS                rows frozen at the top
  SHEET!width<TAB>COLUMN<TAB>WIDTH     a column's width in characters, as the file gives it

The cells, their types and formats are read back through LibreOffice itself.
"""

import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def main(path):
    book = zipfile.ZipFile(path)
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))}
    for sheet in ET.fromstring(book.read("xl/workbook.xml")).findall("m:sheets/m:sheet", NS):
        name = sheet.get("name")
        root = ET.fromstring(book.read("xl/" + rels[sheet.get(f"{{{NS['r']}}}id")]))
        pane = root.find("m:sheetViews/m:sheetView/m:pane", NS)
        if pane is not None and pane.get("state") == "frozen":
            print(f"{name}!frozen\t{pane.get('ySplit', '0')}")
        for col in root.findall("m:cols/m:col", NS):
            print(f"{name}!width\t{col.get('min')}\t{float(col.get('width')):.0f}")


if __name__ == "__main__":
    main(sys.argv[1])
