/*
 * Draws the weapon panel with pieces that are made once and afterwards moved, recoloured, shown or
 * hidden. Build creates them and leaves them hidden, Show applies a view to them and does nothing
 * until Build has succeeded, and Release drops them so that Build can start over. The border
 * widths stored by Build also place the cells, the name line and the clock in Show.
 */
#include "code/brantle/hud/WeaponPanelPicture.h"

namespace {

constexpr uint8_t kWeaponPanelFrameBin = 31;
constexpr uint8_t kWeaponPanelButtonBin = 32;
constexpr uint8_t kWeaponPanelLabelBin = 35;
constexpr uint8_t kWeaponPanelHighlightBin = 36;
constexpr uint8_t kWeaponPanelTopBin = 37;

constexpr Color4ub kWeaponPanelWhite{255, 255, 255, 255};
constexpr Color4ub kWeaponPanelGold{255, 210, 51, 255};
constexpr Color4ub kWeaponPanelBlack{0, 0, 0, 255};

// The two digits as text; a blank frame shows nothing.
std::string WeaponPanelClockText(int32_t tens, int32_t units)
{
    std::string text;
    // Each digit is tested alone: 13 and 7 give "7", and 13 twice gives an empty text.
    if (tens >= 0 && tens <= 9)
        text += char('0' + tens);
    if (units >= 0 && units <= 9)
        text += char('0' + units);
    return text;
}

} // namespace

// Relative to the panel's middle, y falls as the row grows. With both borders at 10, row 0 column
// 0 lies at (-109.9, 152.5); row 4 is at y -14.7 and row 5 at -74.5, a step of 59.8 instead of
// 41.8.
void WeaponPanelPicture::CellPosition(int32_t row, int32_t column, float outer, float inner, float* x, float* y)
{
    // 41.8 units apart; the utilities' two rows sit 18 lower, apart from the weapons.
    *x = outer + inner + 41.8f * float(column) - 129.9f;
    *y = 217.5f - 41.8f * float(row) - outer - inner - 45.0f - (row >= 5 ? 18.0f : 0.0f);
}

bool WeaponPanelPicture::Build(float outer, float inner)
{
    m_Outer = outer;
    m_Inner = inner;
    // After a partial failure m_Built is still false, so the next call goes through the creation
    // again.
    if (m_Built)
        return true;
    bool made = m_Frame.Create(kWeaponPanelFrameBin);
    m_Frame.Resize(kFrameHalfWidth, kFrameHalfHeight);
    m_Frame.SetPosition(kHolderX, kHolderY);
    m_Frame.SetVisible(false);
    for (int32_t k = 0; k < WeaponPanelView::kCells; ++k) {
        // Create stands left of the && so that it runs for every cell even after one has failed.
        // The frame and the buttons alone decide the result; the panel can do without the other
        // pieces.
        made = m_Buttons[k].Create(kWeaponPanelButtonBin) && made;
        // Cells are numbered row by row, so k divided by the column count is the row and the
        // remainder the column. Show relies on the same numbering.
        const WeaponPanelCell& entry = WeaponPanelGridCell(k / kWeaponPanelColumns, k % kWeaponPanelColumns);
        if (entry.sheet >= 1 && entry.sheet <= 3) {
            const std::string sheet = "HUD.WP.Icons" + std::to_string(entry.sheet);
            // Without its sheet the weapon's name is shown instead.
            (void)m_Icons[k].Create(kWeaponPanelLabelBin, sheet.c_str());
            m_Icons[k].SetFrame(entry.frame);
        }
        (void)m_Labels[k].Create(kWeaponPanelLabelBin);
        (void)m_Delays[k].Create(kWeaponPanelTopBin);
        float x = 0.0f, y = 0.0f;
        CellPosition(k / kWeaponPanelColumns, k % kWeaponPanelColumns, outer, inner, &x, &y);
        m_Buttons[k].Place(kHolderX + x, kHolderY + y, kButtonSize, kButtonSize);
        m_Icons[k].Place(kHolderX + x, kHolderY + y, kIconSize, kIconSize);
        // Towards the button's lower right corner: about 9.3 right of its centre and 15.3 below.
        m_Delays[k].Place(kHolderX + x + 9.2742f, kHolderY + y - 9.2742f - 6.0f, 16.0f);
    }
    (void)m_Highlight.Create(kWeaponPanelHighlightBin);
    m_Highlight.SetColour({255, 210, 51, 110});
    (void)m_ClockBack.Create(kWeaponPanelHighlightBin);
    m_ClockBack.SetColour({0, 30, 41, 220});
    (void)m_Divider.Create(kWeaponPanelTopBin);
    m_Divider.SetColour({200, 170, 90, 255});
    for (HudTextLine* text : {&m_Title, &m_Name, &m_Ammo})
        (void)text->Create(kWeaponPanelLabelBin);
    (void)m_Clock.Create(kWeaponPanelTopBin);
    m_Built = made;
    // Hide does not look at m_Built, so a partly made panel ends up hidden too.
    Hide();
    return made;
}

void WeaponPanelPicture::Release()
{
    for (int32_t k = 0; k < WeaponPanelView::kCells; ++k) {
        m_Buttons[k].Release();
        m_Icons[k].Release();
        m_Labels[k].Release();
        m_Delays[k].Release();
    }
    m_Frame.Release();
    for (HudQuad* quad : {&m_Highlight, &m_ClockBack, &m_Divider})
        quad->Release();
    for (HudTextLine* text : {&m_Title, &m_Name, &m_Ammo, &m_Clock})
        text->Release();
    m_Built = false;
}

void WeaponPanelPicture::Show(const WeaponPanelView& view)
{
    if (!m_Built)
        return;
    if (!view.open) {
        Hide();
        return;
    }
    m_Frame.SetVisible(true);
    for (int32_t k = 0; k < WeaponPanelView::kCells; ++k) {
        const WeaponPanelView::Cell& cell = view.cells[k];
        const uint8_t a = cell.alpha;
        // The view's alpha fades available cells only; the others keep a fixed dark tint.
        m_Buttons[k].SetColour(cell.available ? Color4ub{70, 110, 170, a} : Color4ub{40, 40, 48, 200});
        m_Buttons[k].SetVisible(true);
        // Icon and name exclude each other: an available cell shows its icon if that was made and
        // its name if not, and an unavailable cell shows neither.
        const bool icon = cell.available && m_Icons[k].IsMade();
        m_Icons[k].SetColour({255, 255, 255, a});
        m_Icons[k].SetVisible(icon);
        m_Labels[k].SetText(cell.available && !icon ? cell.label : std::string());
        float x = 0.0f, y = 0.0f;
        CellPosition(k / kWeaponPanelColumns, k % kWeaponPanelColumns, m_Outer, m_Inner, &x, &y);
        m_Labels[k].PlaceSqueezed(kHolderX + x, kHolderY + y - 4.0f, cell.labelScale, WeaponPanelView::kLabelHeight);
        m_Labels[k].SetColours({255, 255, 255, a}, {200, 220, 255, a});
        m_Labels[k].SetVisible(cell.available && !icon);
        m_Delays[k].SetText(cell.delay != 0 ? std::to_string(cell.delay) : std::string());
        m_Delays[k].SetColours(kWeaponPanelGold, kWeaponPanelWhite);
        m_Delays[k].SetVisible(cell.available && cell.delay != 0);
    }
    float x = 0.0f, y = 0.0f;
    // The row and column are used as given, so the view must keep them inside the grid or the
    // highlight lands off the buttons.
    CellPosition(view.row, view.column, m_Outer, m_Inner, &x, &y);
    m_Highlight.Place(kHolderX + x, kHolderY + y, kButtonSize + 6.0f, kButtonSize + 6.0f);
    m_Highlight.SetVisible(true);

    m_Title.SetText(view.title);
    m_Title.Place(kHolderX, kHolderY + 195.0f, 20.0f);
    m_Title.SetColours(kWeaponPanelBlack, kWeaponPanelBlack);
    m_Title.SetVisible(true);

    // The name and count lie under the grid, left of the clock: a 200-unit line from the frame's
    // inner edge, its first 14 units left to the count when there is one.
    const float lineLeft = kHolderX + m_Outer + m_Inner - 146.0f;
    // With both borders at 10 the line starts at x 14 and lies at y -191.
    const float lineY = kHolderY + m_Outer + m_Inner - 201.0f;
    m_Name.SetText(view.name);
    // The name is centred in what the shift leaves of the 200 units. From a left edge of 14, no
    // shift centres it at 114; a shift of 14 centres it at 121 in a span from 28 to 214.
    m_Name.PlaceSqueezed(lineLeft + view.nameShift + (200.0f - view.nameShift) * 0.5f, lineY, view.nameScale, 24.0f);
    m_Name.SetColours(kWeaponPanelWhite, view.nameSecondary);
    m_Name.SetVisible(true);
    m_Ammo.SetText(view.ammo);
    m_Ammo.Place(lineLeft + 6.0f, lineY, view.ammoScale);
    m_Ammo.SetColours(kWeaponPanelGold, {0, 30, 41, 255});
    m_Ammo.SetVisible(!view.ammo.empty());
    m_Divider.Place(kHolderX, lineY + 26.0f, 2.0f * (kFrameHalfWidth - 20.0f), 3.0f);
    m_Divider.SetVisible(true);

    // Wider borders move the clock left while the name line moves right. With both at 10 the
    // clock's middle is x 247.5, so its 32-unit back starts at 231.5, clear of the name's end at
    // 214.
    const float clockX = kHolderX + 146.0f - m_Outer - m_Inner - 18.5f;
    const float clockY = kHolderY + m_Outer + m_Inner - 187.0f;
    m_ClockBack.Place(clockX, clockY, 32.0f, 32.0f);
    m_ClockBack.SetVisible(true);
    m_Clock.SetText(WeaponPanelClockText(view.clockTens, view.clockUnits));
    m_Clock.Place(clockX, clockY - 8.0f, 18.0f);
    m_Clock.SetColours(kWeaponPanelWhite, kWeaponPanelGold);
    m_Clock.SetVisible(true);
}

// Changes visibility only; texts, colours and places stay. Show sets the visibility of each piece
// hidden here, so a new piece belongs in both, and in Release.
void WeaponPanelPicture::Hide()
{
    m_Frame.SetVisible(false);
    for (int32_t k = 0; k < WeaponPanelView::kCells; ++k) {
        m_Buttons[k].SetVisible(false);
        m_Icons[k].SetVisible(false);
        m_Labels[k].SetVisible(false);
        m_Delays[k].SetVisible(false);
    }
    for (HudQuad* quad : {&m_Highlight, &m_ClockBack, &m_Divider})
        quad->SetVisible(false);
    for (HudTextLine* text : {&m_Title, &m_Name, &m_Ammo, &m_Clock})
        text->SetVisible(false);
}
