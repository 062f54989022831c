// The one layout rule (layout.h), for every window.
#include "ui/layout.h"

namespace {
// growth x 0, 1/2 or 1, rounded down (a screen one row short moves centred windows up).
int shift(int growth, edge_follows e) {
  switch (e) {
    case edge_follows::stays: return 0;
    case edge_follows::half: return growth >= 0 ? growth / 2 : -((1 - growth) / 2);
    case edge_follows::full: return growth;
  }
  return 0;
}
}  // namespace

int row_shift(edge_follows e) { return shift(screen_rows - design_rows, e); }
int column_shift(edge_follows e) { return shift(screen_cols - design_cols, e); }

screen_area lay_out(const screen_area& design, layout_flags f) {
  const int top = design.row + row_shift(f.top);
  const int bottom = design.row + design.height + row_shift(f.bottom);
  const int left = design.column + column_shift(f.left);
  const int right = design.column + design.width + column_shift(f.right);
  return {top, left, bottom - top, right - left};
}
