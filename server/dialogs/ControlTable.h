#pragma once
// A dialog's layout as data: each cell a control of a kind, by control id, at a row and column
// of a grid (a column of the table is a caption and its control), spanning columns, captioned
// from the control's id or from a part of its own (a caption shared by several). The table's
// order is the controls' tab order. Sections split the grid at their first rows, so that a long
// caption in one part of a dialog does not widen the columns of another. No widgets here.

#include <vector>

// Caption: a text of the table alone (a heading), no control and no name.
enum class ControlKind { Edit, Check, Combo, Label, Button, Slider, Progress, Time, Caption };

struct ControlCell {
    ControlKind kind;
    int id;
    int row;
    int column;
    int span = 1;
    const char* caption = nullptr;   // the caption's part, when not the control's id
};

struct ControlTable {
    std::vector<ControlCell> cells;
    std::vector<int> sections = {0};   // the first row of each section, ascending, from 0

    // `count` cells of `kind` with ids from `first`, `perRow` to a row from (row, column).
    void AddRange(ControlKind kind, int first, int count, int row, int column, int perRow)
    {
        for (int i = 0; i < count; ++i) cells.push_back({kind, first + i, row + i / perRow, column + i % perRow});
    }
};
