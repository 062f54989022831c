// Where things go on a screen of any size. Everything is drawn for the 80 x 25 screen; on a
// screen of another size each window says, as data, how each of its four edges follows the
// screen's bottom and right edges (the top and left edges of the screen never move), and one rule
// places it:
//
//   edge = the edge at 80 x 25 + the screen's growth beyond 80 x 25 (rows for top and bottom,
//          columns for left and right) x 0 (stays), 1/2 (centred) or 1 (follows), rounded down.
//
// So a window whose edges all stay keeps its place at the top left; one whose edges all follow by
// half stays centred as it is at 80 x 25; one whose bottom follows grows with the height. At
// 80 x 25 every window is where it is drawn. A screen of 24 rows is one row shorter: centred
// windows move up one row, so none covers the key line.
#pragma once
#include <cstdint>

#include "ui/mouse.h"

enum class edge_follows : uint8_t {
  stays,  // where it is drawn
  half,   // half the screen's growth: centred
  full,   // all of it: against the screen's far edge
};

struct layout_flags {
  edge_follows top = edge_follows::stays, bottom = edge_follows::stays;
  edge_follows left = edge_follows::stays, right = edge_follows::stays;
};

// The layouts in use.
constexpr layout_flags layout_fixed{};  // the main window's neighbours at the top left, menus
constexpr layout_flags layout_centred{edge_follows::half, edge_follows::half, edge_follows::half,
                                      edge_follows::half};  // panels, prompts, messages
constexpr layout_flags layout_grow_down{edge_follows::stays, edge_follows::full,
                                        edge_follows::stays, edge_follows::stays};  // main window
constexpr layout_flags layout_right{edge_follows::stays, edge_follows::stays, edge_follows::full,
                                    edge_follows::full};  // the STATUS box
constexpr layout_flags layout_bottom_centred{edge_follows::full, edge_follows::full,
                                             edge_follows::half, edge_follows::half};  // title
constexpr layout_flags layout_whole_screen{edge_follows::stays, edge_follows::full,
                                           edge_follows::stays, edge_follows::full};  // help

// How far an edge that follows `e` moves on the screen as it is now.
int row_shift(edge_follows e);
int column_shift(edge_follows e);
// The cells of a window drawn at `design` on the 80 x 25 screen, on the screen as it is now.
screen_area lay_out(const screen_area& design, layout_flags f);
