#pragma once
// A dialog's layout as data: each cell a control of a kind, by control id, at a row and column
// of a grid (a column of the table is a caption and its control), spanning columns, captioned
// from the control's id or from a part of its own (a caption shared by several). The table's
// order is the controls' tab order. Sections split the grid at their first rows, so that a long
// caption in one part of a dialog does not widen the columns of another. A frame draws a titled
// box round a rectangle of cells of one section; the radio buttons of a frame (or, outside any
// frame, of a section) are one choice. No widgets here.

#include <vector>

// Caption: a text of the table alone (a heading), no control and no name.
enum class ControlKind { Edit, Check, Combo, Label, Button, Slider, Progress, Time, Caption, Radio, Spin };

struct ControlCell {
    ControlKind kind;
    int id;
    int row;
    int column;
    int span = 1;
    const char* caption = nullptr;   // the caption's part, when not the control's id
};

// Cells at rows [row, row + rows) and columns [column, column + columns), in a box captioned
// from the dialog's part `caption`.
struct ControlFrame {
    int row;
    int column;
    int rows;
    int columns;
    const char* caption;
};

struct ControlTable {
    std::vector<ControlCell> cells;
    std::vector<int> sections = {0};   // the first row of each section, ascending, from 0
    std::vector<ControlFrame> frames;

    // `count` cells of `kind` with ids from `first`, `perRow` to a row from (row, column).
    void AddRange(ControlKind kind, int first, int count, int row, int column, int perRow)
    {
        for (int i = 0; i < count; ++i) cells.push_back({kind, first + i, row + i / perRow, column + i % perRow});
    }
};
