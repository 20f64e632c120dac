#pragma once
// A receipt described once, as data: what a money operation prints on the register. Each
// driver renders it its own way (register.h): the driver service as the "/freceipt" request,
// the automation driver as its call sequence. An operation fills in what its receipt says;
// it never asks which driver the desk has.
//
// Where the two drivers print different texts for the same receipt (the service prints a
// header and a footer around the lines, the automation driver free lines, its own bottom
// lines and shorter item names), both texts are here, each read by its own driver only.

#include <QString>
#include <QStringList>
#include <vector>

#include "base/money.h"

namespace fiscal {

struct ReceiptItem {
  QString name;
  base::Kopecks kopecks = 0;  // the line's amount; a line of 0 or less is not printed
  int tax = 1;                // the driver service's tax number
  int quantity = 1;
  QString shortName;  // the automation driver's text of the line when it differs (empty: name)
  int code = 0;       // the automation driver's line code; 0: the line's place in items, from 1
};

struct Receipt {
  bool refund = false;
  int refundOf = 0;  // the number of the receipt refunded
  int desk = 0;      // the cash desk the automation driver opens the receipt for

  QStringList header;      // the driver service: printed above the lines ("headerTextF")
  QStringList footer;      // the driver service: printed below the total ("footerText")
  bool cashFirst = false;  // the driver service: "cash" and "cashfree" come before "items"

  QStringList lines;    // the automation driver: free text lines above the items
  QStringList bottom;   // the automation driver: the bottom lines, numbered from 0
  QStringList display;  // the automation driver: the customer display's lines (empty: none)
  int tableMode = 0;    // the automation driver's table mode
  // The automation driver prints a receipt of no money as a text document of these lines,
  // counted by the text documents' own numbers (empty: printed as a receipt).
  QStringList textLines;

  std::vector<ReceiptItem> items;
  base::Kopecks cash = 0;  // paid in cash
  base::Kopecks card = 0;  // paid by card

  base::Kopecks total() const { return cash + card; }
};

}  // namespace fiscal
