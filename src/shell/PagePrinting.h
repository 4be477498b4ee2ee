// Printing title pages: one sheet per page, each page drawn by the page
// renderer on a logical sheet of 640 x 830 units scaled to the printer's
// page, with a footer of a rule, the page's name and its number.
#pragma once

class CWndPage;

// Prints the page of `page` (a print action's page window), or every page of
// the title when none is given, on the printer the learner chooses.
void PrintPages(CWndPage* page);

// Draws the black bars between frames: a vertical one at `x` and a
// horizontal one at `y`, `barWidth` wide, in a block of `width` x `height`.
class DC;
void DrawFrameSeparators(DC* dc, int width, int height, int barWidth, int x, int y);
