/*
 * A matching game: two tiles with the same picture go when a line with at most two corners joins
 * them through empty cells. main loads the picture strip, deals the tiles and enters PlayGame,
 * which polls the clock, the mouse and the keyboard until the pairs or the time run out or Esc is
 * pressed. Keys and clicks both set curCell and end in ClickCell, which selects a tile or tries to
 * match it through FindPath. Drawing goes straight to the screen, so what covers a picture must
 * also erase it, and the mouse cursor is hidden meanwhile.
 */
#include "tilepair.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/keycode.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "mouse/mouse.h"

namespace tilepair {

using namespace common;

// Board settings.
int16_t BoardX = 60;
int16_t BoardY = 60;
// Width and height must not exceed the dimensions of Board, which are fixed at 10 and 8.
int16_t BoardWidth = 10;
int16_t BoardHeight = 8;
// A cell holds a 3 pixel border, a 1 pixel frame and the 40 pixel picture: 3 + 1 + 40 + 1 + 3 =
// 48. EraseCell relies on this size with fixed offsets.
int16_t CellSize = 48;
int16_t ImgSize = 40;
int16_t ImgCount = 12;
int16_t CellColor = gfx::BROWN;
int16_t SelColor = gfx::BLUE;
int16_t CurColor = gfx::RED;
int16_t LineColor = gfx::LIGHTBLUE;
int16_t BkGndColor = gfx::BLACK;

// Timer settings.
int32_t TotalTime = 120;
int16_t PbY = 4;
int16_t PbHeight = 4;
// The percentage the bar shows now. UpdateProgressBar needs it to know where the lit part ends.
int16_t PbValue = 100;
int16_t PbColor = gfx::LIGHTGREEN;
int16_t BorderColor = gfx::LIGHTGRAY;

// Game state.
uint8_t Board[10][8][2];
CELL curCell;
// (-1, -1) means that nothing is selected.
CELL selCell;
int16_t PairsCount;
// Valid only while InitGame deals the tiles; DrawCell must not be called after that.
HBITMAP hBitmap;
// Seconds within the hour, 0 to 3599, not a full time of day.
int32_t StartTime;
// The percentage text on the screen, kept so that it can be erased by drawing it again in the
// background colour.
char PbText[10];

namespace {

constexpr const char* kPictureName = "\\CELLS12.bmp";
constexpr const char* kCredit = "--by Bramblecot";
constexpr uint16_t kPathDelay = 12000;
constexpr int16_t kSecondsPerHour = 3600;

int16_t CellLeft(int16_t x) { return BoardX + x * CellSize; }
int16_t CellTop(int16_t y) { return BoardY + y * CellSize; }
int16_t CentreX(int16_t x) { return CellLeft(x) + CellSize / 2; }
int16_t CentreY(int16_t y) { return CellTop(y) + CellSize / 2; }

bool OnBoard(int16_t x, int16_t y) { return x >= 0 && x <= BoardWidth - 1 && y >= 0 && y <= BoardHeight - 1; }
// Does not check the range, so callers test the bounds first; the cells outside the board that
// paths use must not be passed in.
bool IsEmpty(int16_t x, int16_t y) { return Board[x][y][0] == 0; }
bool SameCell(const CELL& a, const CELL& b) { return a.x == b.x && a.y == b.y; }
int16_t BorderColorOf(const CELL& c) { return SameCell(c, selCell) ? SelColor : BkGndColor; }

// Rounds down, so that positions left of or above the board give negative cells.
int16_t FloorDiv(int16_t a, int16_t b) { return static_cast<int16_t>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

CELL Cell(int16_t x, int16_t y) { return CELL { static_cast<int8_t>(x), static_cast<int8_t>(y) }; }

// Draws random cells until one is free, so it needs a free cell to end. FillBoard places 52 tiles
// on 80 cells, which leaves plenty.
void PlaceTile(int16_t key)
{
    int16_t x, y;
    do {
        x = static_cast<int16_t>(dos::rand() % BoardWidth);
        y = static_cast<int16_t>(dos::rand() % BoardHeight);
    } while (!IsEmpty(x, y));
    DrawCell(key, x, y, CellColor);
    // Element 0 is the occupied flag and element 1 the picture number, which needs the flag
    // because 0 is a valid picture.
    Board[x][y][0] = 1;
    Board[x][y][1] = static_cast<uint8_t>(key);
}

// The first and last column that c sees along its row through empty cells.
void RowReach(const CELL& c, int16_t& first, int16_t& last)
{
    // The start is c's own column, although c is occupied. That lets a corner fall on the tile
    // itself, which is how straight and one-corner paths come out of the same search.
    first = last = c.x;
    // The bound is tested before the cell is read, so no index leaves the board.
    while (first > 0 && IsEmpty(first - 1, c.y))
        --first;
    while (last < BoardWidth - 1 && IsEmpty(last + 1, c.y))
        ++last;
}

// The first and last row that c sees along its column through empty cells.
void ColumnReach(const CELL& c, int16_t& first, int16_t& last)
{
    first = last = c.y;
    while (first > 0 && IsEmpty(c.x, first - 1))
        --first;
    while (last < BoardHeight - 1 && IsEmpty(c.x, last + 1))
        ++last;
}

// Every cell of column x strictly between rows y1 and y2 is empty.
bool ColumnClear(int16_t x, int16_t y1, int16_t y2)
{
    // The ends are left out because the caller knows them to be empty or one of the two tiles. For
    // neighbouring or equal rows the loop does not run and the column counts as clear.
    for (int16_t y = std::min(y1, y2) + 1; y < std::max(y1, y2); ++y)
        if (!IsEmpty(x, y))
            return false;
    return true;
}

// Every cell of row y strictly between columns x1 and x2 is empty.
bool RowClear(int16_t y, int16_t x1, int16_t x2)
{
    for (int16_t x = std::min(x1, x2) + 1; x < std::max(x1, x2); ++x)
        if (!IsEmpty(x, y))
            return false;
    return true;
}

// Fills in the path and returns 1, so that a search can report its find in one statement. Corners
// may equal the ends.
int16_t Route(CELL path[4], const CELL& c1, CELL corner1, CELL corner2, const CELL& c2)
{
    path[0] = c1;
    path[1] = corner1;
    path[2] = corner2;
    path[3] = c2;
    return 1;
}

// Two corners in one column: through the outside columns first, then the
// board's columns from the left.
int16_t SearchColumns(const CELL& c1, const CELL& c2, CELL path[4])
{
    int16_t min1, max1, min2, max2;
    RowReach(c1, min1, max1);
    RowReach(c2, min2, max2);
    // Columns that both tiles can reach. If one sees 1 to 6 and the other 3 to 9, columns 3 to 6
    // are left to try; if left is greater than right, there is none and the loop below is skipped.
    int16_t left = std::max(min1, min2), right = std::min(max1, max2);
    // left is 0 only if both tiles see column 0, and from there the way out to column -1 is open.
    // Outside the board nothing can block the line, so no further test is needed. Two neighbours
    // in column 0 are thus joined around the outside, not directly.
    if (left == 0)
        return Route(path, c1, Cell(-1, c1.y), Cell(-1, c2.y), c2);
    if (right == BoardWidth - 1)
        return Route(path, c1, Cell(BoardWidth, c1.y), Cell(BoardWidth, c2.y), c2);
    for (int16_t i = left; i <= right; ++i)
        if (ColumnClear(i, c1.y, c2.y))
            return Route(path, c1, Cell(i, c1.y), Cell(i, c2.y), c2);
    return 0;
}

// Two corners in one row: through the outside rows first, then the board's
// rows from the top.
int16_t SearchRows(const CELL& c1, const CELL& c2, CELL path[4])
{
    int16_t min1, max1, min2, max2;
    ColumnReach(c1, min1, max1);
    ColumnReach(c2, min2, max2);
    // The same overlap as in SearchColumns, turned by 90 degrees. This search also finds
    // neighbours in one row: tiles at (2, 1) and (3, 1) block each other's view along the row, but
    // row 1 is in both their column ranges.
    int16_t top = std::max(min1, min2), bottom = std::min(max1, max2);
    if (top == 0)
        return Route(path, c1, Cell(c1.x, -1), Cell(c2.x, -1), c2);
    if (bottom == BoardHeight - 1)
        return Route(path, c1, Cell(c1.x, BoardHeight), Cell(c2.x, BoardHeight), c2);
    for (int16_t j = top; j <= bottom; ++j)
        if (RowClear(j, c1.x, c2.x))
            return Route(path, c1, Cell(c1.x, j), Cell(c2.x, j), c2);
    return 0;
}

void ShowPath(const CELL path[4], int16_t color)
{
    DrawPath(path[0].x, path[0].y, path[1].x, path[1].y, path[2].x, path[2].y, path[3].x, path[3].y, color);
}

// Takes both tiles off the screen and the board. selCell is reset last, since the steps before
// still need its position.
void RemovePair()
{
    EraseCell(selCell.x, selCell.y);
    EraseCell(curCell.x, curCell.y);
    std::memset(Board[selCell.x][selCell.y], 0, sizeof Board[0][0]);
    std::memset(Board[curCell.x][curCell.y], 0, sizeof Board[0][0]);
    // EraseCell clears only the innermost line of the border, so the rest is removed here.
    DrawBorderRect(&selCell, BkGndColor);
    DrawBorderRect(&curCell, BkGndColor);
    selCell = Cell(-1, -1);
    --PairsCount;
}

void DropSelection()
{
    DrawBorderRect(&selCell, BkGndColor);
    DrawBorderRect(&curCell, BkGndColor);
    selCell = Cell(-1, -1);
}

// Seconds of play left, as a whole percentage of TotalTime.
int16_t PercentLeft()
{
    dos::time t;
    dos::gettime(&t);
    // Only minutes and seconds are used, so the count starts again each hour. A start at 3590 and
    // a time of 10 give -3580, corrected to 20 seconds. This holds as long as a game is shorter
    // than an hour.
    int32_t now = t.ti_min * 60 + t.ti_sec;
    int32_t elapsed = now - StartTime;
    if (elapsed < 0)
        elapsed += kSecondsPerHour;
    // After 20 of 120 seconds this is 83.3, cut to 83. Because of the cut the result is already 0
    // at 119 seconds.
    return static_cast<int16_t>((1 - static_cast<double>(elapsed) / TotalTime) * 100);
}

// The cursor wraps around at the edges within the same row or column, so curCell stays on the
// board. Other keys leave it where it is.
void MoveCursor(uint16_t key)
{
    switch (key) {
    case KEY_LEFT:
        curCell.x = static_cast<int8_t>(curCell.x == 0 ? BoardWidth - 1 : curCell.x - 1);
        break;
    case KEY_RIGHT:
        curCell.x = static_cast<int8_t>(curCell.x == BoardWidth - 1 ? 0 : curCell.x + 1);
        break;
    case KEY_UP:
        curCell.y = static_cast<int8_t>(curCell.y == 0 ? BoardHeight - 1 : curCell.y - 1);
        break;
    case KEY_DOWN:
        curCell.y = static_cast<int8_t>(curCell.y == BoardHeight - 1 ? 0 : curCell.y + 1);
        break;
    }
}

// Like the mouse handlers, the keys hide the mouse cursor while they draw:
// a cursor left on the screen would put back, when it next moves, the
// picture it saved from under itself (an old border, a removed tile).
void HandleKey(uint16_t key)
{
    const bool cursorShown = mouse::img_buf != nullptr;
    mouse::erase_mouse(mouse::mousePosX, mouse::mousePosY);
    // Removes the red cursor border before a move, or puts back the selection border where the
    // cursor stood on the selected tile.
    DrawBorderRect(&curCell, BorderColorOf(curCell));
    if (key == KEY_ENTER)
        ClickCell(curCell.x, curCell.y);
    else if (key == KEY_ESC)
        DrawGameOver("GAME OVER!");
    else
        MoveCursor(key);
    DrawBorderRect(&curCell, CurColor);
    if (cursorShown)
        mouse::draw_mouse(mouse::mousePosX, mouse::mousePosY);
}

void EnterGraphics(const char* driverPath)
{
    gfx::registerdriver();
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, driverPath);
}

// The picture strip in the current directory. A directory whose name leaves
// no room in the buffer is named relative instead, which finds the same file.
void PictureName(char (&filename)[256])
{
    // The comparison is strict to leave room for the closing zero: with a name of 12 characters
    // the directory may have up to 243.
    if (dos::getcwd(filename, sizeof filename) && std::strlen(filename) + std::strlen(kPictureName) < sizeof filename)
        std::strcat(filename, kPictureName);
    else
        std::strcpy(filename, kPictureName + 1);
}

void StartMouse()
{
    mouse::AddHandler(OnLButtonDown, mouse::EV_LButtonDown);
    mouse::AddHandler(OnRButtonDown, mouse::EV_RButtonDown);
    mouse::mouse_init();
    // The cursor's box hangs below the mouse position, so it never reaches
    // the bar or the percentage, which are redrawn without hiding it.
    mouse::set_mouse_bounds(0, PbY + PbHeight + 8, 639, 478);
}

}  // namespace

// Deals 80 / 3 = 26 pairs. Pictures go round in turn, so 0 and 1 come in three pairs and the
// others in two. Placing each key twice keeps the number of tiles of a picture even.
void FillBoard()
{
    PairsCount = BoardWidth * BoardHeight / 3;
    for (int16_t i = 0; i < PairsCount; ++i) {
        int16_t key = i % ImgCount;
        PlaceTile(key);
        PlaceTile(key);
    }
}

// Needs graphics mode and a loaded strip. The pictures stand side by side in it, so picture 3
// starts at x = 120.
void DrawCell(int16_t key, int16_t x, int16_t y, int16_t color)
{
    int16_t left = CellLeft(x), top = CellTop(y);
    gfx::setcolor(color);
    gfx::rectangle(left + 3, top + 3, left + ImgSize + 4, top + ImgSize + 4);
    bitmap::packed::BitBlt(hBitmap, left + 4, top + 4, ImgSize, ImgSize, key * ImgSize, 0);
}

// Covers offsets 2 to 45, which takes in the tile's frame at 3 and 44.
void EraseCell(int16_t x, int16_t y)
{
    int16_t left = CellLeft(x), top = CellTop(y);
    for (int16_t px = left + 2; px <= left + 45; ++px)
        for (int16_t py = top + 2; py <= top + 45; ++py)
            gfx::putpixel(px, py, BkGndColor);
}

void DrawBorderRect(CELL* c, int16_t color)
{
    // Lets callers pass the empty selection (-1, -1) without testing it first.
    if (!OnBoard(c->x, c->y))
        return;
    int16_t left = CellLeft(c->x), top = CellTop(c->y);
    gfx::setcolor(color);
    for (int16_t k = 2; k >= 0; --k)
        gfx::rectangle(left + k, top + k, left + CellSize - 1 - k, top + CellSize - 1 - k);
}

// Takes cells, not pixels, and joins their centres. The outside cells are still on the screen:
// column -1 has its centre at x = 36, column 10 at 564 and row 8 at y = 468.
void DrawPath(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
    int16_t color)
{
    gfx::setcolor(color);
    gfx::moveto(CentreX(x1), CentreY(y1));
    gfx::lineto(CentreX(x2), CentreY(y2));
    gfx::lineto(CentreX(x3), CentreY(y3));
    gfx::lineto(CentreX(x4), CentreY(y4));
}

// Callers set curCell to (i, j) first, because the match below works on curCell. Returns 1 if the
// click changed nothing, on an empty cell or the selected tile, and 0 otherwise.
int16_t ClickCell(int16_t i, int16_t j)
{
    if (IsEmpty(i, j) || SameCell(Cell(i, j), selCell))
        return 1;
    if (selCell.x < 0 || selCell.y < 0) {
        selCell = Cell(i, j);
        DrawBorderRect(&selCell, SelColor);
        return 0;
    }
    if (FindPath(&selCell, &curCell))
        RemovePair();
    else
        DropSelection();
    return 0;
}

int16_t SearchPath(const CELL* c1, const CELL* c2, CELL path[4])
{
    // Pictures are compared first, so different tiles cost no search. Both cells must be occupied,
    // as the key of an empty one means nothing.
    if (Board[c1->x][c1->y][1] != Board[c2->x][c2->y][1])
        return 0;
    return SearchColumns(*c1, *c2, path) || SearchRows(*c1, *c2, path);
}

int16_t FindPath(CELL* c1, CELL* c2)
{
    CELL path[4];
    if (!SearchPath(c1, c2, path))
        return 0;
    ShowPath(path, LineColor);
    dos::delay(kPathDelay);
    // Painting the line over in the background colour is enough, as it crosses only empty cells
    // and the two tiles, which ClickCell removes next.
    ShowPath(path, BkGndColor);
    return 1;
}

void InitGame(const char* driverPath, const char* imgPath)
{
    // Loaded before graphics mode starts, so that the message can still appear as text.
    hBitmap = bitmap::packed::LoadBitmap(imgPath);
    if (!hBitmap) {
        std::printf("load bitmap failed! filename: %s", imgPath);
        dos::getch();
    }
    dos::time t;
    dos::gettime(&t);
    // Seconds since midnight, cut to 16 bits: 20:00:00 is 72000 and becomes 6464.
    dos::srand(static_cast<uint16_t>(t.ti_hour * 3600 + t.ti_min * 60 + t.ti_sec));
    EnterGraphics(driverPath);
    FillBoard();
    gfx::setcolor(gfx::YELLOW);
    gfx::outtextxy(BoardX + BoardWidth * CellSize + 10, BoardY + BoardHeight * CellSize + 10, kCredit);
    dos::gettime(&t);
    // Taken after the board is drawn, so that the player does not lose the time it took.
    StartTime = t.ti_min * 60 + t.ti_sec;
    // Tiles are only ever erased, so the pictures are not needed any more.
    bitmap::packed::DeleteBitmap(hBitmap);
    hBitmap = nullptr;
    StartMouse();
}

void InitProgressBar()
{
    int16_t right = BoardX + CellSize * BoardWidth;
    gfx::setcolor(BorderColor);
    gfx::rectangle(BoardX - 2, PbY - 2, right + 2, PbY + PbHeight + 2);
    gfx::setcolor(PbColor);
    // The outline has to be closed and in PbColor, because the flood fill below runs until it
    // meets that colour.
    gfx::rectangle(BoardX, PbY, right, PbY + PbHeight);
    gfx::setfillstyle(gfx::SOLID_FILL, PbColor);
    gfx::floodfill(BoardX + 1, PbY + 1, PbColor);
}

// Only shrinks the bar: it blanks the strip between the new and the old value. From 100 to 50
// percent that is x from 300 to 540.
void UpdateProgressBar(int16_t percent)
{
    if (percent < 0 || percent > 100)
        return;
    int16_t left = BoardX + static_cast<int16_t>(BoardWidth * 0.01 * percent * CellSize);
    int16_t right = BoardX + static_cast<int16_t>(BoardWidth * 0.01 * PbValue * CellSize) + 1;
    for (int16_t x = left; x < right; ++x)
        for (int16_t y = PbY; y <= PbY + PbHeight; ++y)
            gfx::putpixel(x, y, BkGndColor);
    gfx::setcolor(BkGndColor);
    // The old text must go before PbText is overwritten, since it is erased by drawing the same
    // letters in the background colour.
    gfx::outtextxy(BoardX - 60, PbY, PbText);
    std::snprintf(PbText, sizeof PbText, "%d %%", percent);
    gfx::setcolor(gfx::LIGHTGRAY);
    gfx::outtextxy(BoardX - 60, PbY, PbText);
    PbValue = percent;
}

// Runs until the board is cleared, the time is up or Esc is pressed; for Esc, HandleKey has
// already drawn the box when the loop ends.
void PlayGame()
{
    curCell = Cell(0, 0);
    selCell = Cell(-1, -1);
    DrawBorderRect(&curCell, CurColor);
    uint16_t key = 0;
    while (key != KEY_ESC) {
        // Tested before the clock, so removing the last pair wins even if the time has just run
        // out.
        if (PairsCount <= 0) {
            DrawGameOver("CONGRATULATIONS!");
            return;
        }
        int16_t percent = PercentLeft();
        if (percent <= 0) {
            DrawGameOver("YOU HAVE LOSE!");
            return;
        }
        if (percent != PbValue)
            UpdateProgressBar(percent);
        mouse::DoMouseEvents();
        key = GetKeyCode();
        if (key != 0)
            HandleKey(key);
    }
}

// The box is centred on the board at (300, 252). The text settings are saved and put back because
// other texts are placed by their top left corner.
void DrawGameOver(const char* info)
{
    int16_t cx = BoardX + CellSize * BoardWidth / 2, cy = BoardY + CellSize * BoardHeight / 2;
    gfx::textsettingstype textInfos;
    gfx::gettextsettings(&textInfos);
    for (int16_t x = cx - 102; x <= cx + 101; ++x)
        for (int16_t y = cy - 22; y <= cy + 21; ++y)
            gfx::putpixel(x, y, gfx::BLUE);
    gfx::setcolor(gfx::DARKGRAY);
    gfx::rectangle(cx - 102, cy - 22, cx + 102, cy + 22);
    gfx::rectangle(cx - 100, cy - 20, cx + 100, cy + 20);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(gfx::LIGHTBLUE);
    gfx::outtextxy(cx, cy, info);
    gfx::settextjustify(textInfos.horiz, textInfos.vert);
}

// Clicks outside the board are ignored. The cursor is erased before and drawn again after all
// other drawing, as it keeps a copy of the picture beneath it.
void OnLButtonDown(int16_t x, int16_t y)
{
    int16_t i = FloorDiv(x - BoardX, CellSize), j = FloorDiv(y - BoardY, CellSize);
    if (!OnBoard(i, j))
        return;
    mouse::erase_mouse(x, y);
    // The old cell keeps its selection border when it is the selected one.
    DrawBorderRect(&curCell, BorderColorOf(curCell));
    curCell = Cell(i, j);
    DrawBorderRect(&curCell, BorderColorOf(curCell));
    ClickCell(i, j);
    mouse::draw_mouse(x, y);
}

void OnRButtonDown(int16_t x, int16_t y)
{
    // The circle has a radius of 20, so this keeps it from reaching above the board's top edge.
    if (y < BoardY + 20)
        return;
    mouse::erase_mouse(x, y);
    gfx::setcolor(gfx::WHITE);
    gfx::circle(x, y, 20);
    mouse::draw_mouse(x, y);
}

void QuitGame() { gfx::closegraph(); }

void main()
{
    char filename[256];
    PictureName(filename);
    InitGame("", filename);
    InitProgressBar();
    UpdateProgressBar(100);
    PlayGame();
    // Leaves the final picture on the screen until a key is pressed.
    dos::getch();
    QuitGame();
}

}  // namespace tilepair
