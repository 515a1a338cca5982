/*
 * Draws the game's 2D layer with Dear ImGui, inside an ImGui frame already begun. drawCanvases
 * empties the per-frame lists, sorts the root canvases, lets collect share their objects out among
 * panels and pointers, then draws each panel through drawItems and drawRow and the pointers last.
 * On the way it leaves the button rectangles that overButton tests and the panel boxes that
 * drawPointers and drawOverlays keep clear of. drawPause adds its buttons to the same list, so it
 * has to run after drawCanvases or they would be wiped. World marks, feedback and the stick go
 * straight to draw lists, outside the panels.
 */
#include "platform/render/gl_hud.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/input/stick_input.h"
#include "platform/render/camera.h"
#include "platform/render_model/draw_registry.h"
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCloudSeconds = 1.5f; // how long the capture cloud shows

// The extra alpha multiplies the colour's own: 0.5 on a colour that is already half transparent
// gives 0.25.
ImU32 u32(const Color& c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

ImVec4 v4(const Color& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

// Weighs the channels roughly as the eye does, green most: pure green comes to 0.587 and counts as
// bright, pure red to 0.299 and counts as dark.
bool brightColor(const Color& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.55f;
}

ImU32 inkOn(const Color& c) {
    return brightColor(c) ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255);
}

// What an object shows as text: a screen text or a world text label.
const std::string* textOf(const GameObject& go, Color* color = nullptr) {
    // A disabled or empty Text counts as none, and MeshText gets its turn. The pointer returned
    // leads into the component itself, so it holds only while that component lives; the colour is
    // left untouched when nothing is found.
    if (const auto* t = go.getComponent<Text>(); t && t->enabled() && !t->text.empty()) {
        if (color) *color = t->color;
        return &t->text;
    }
    if (const auto* m = go.getComponent<MeshText>(); m && m->enabled() && !m->text.empty()) {
        if (color) *color = m->color;
        return &m->text;
    }
    return nullptr;
}

// The object's own text wins over its children's, and only direct, active children are looked at.
// The caller enters the result in done_, so that the label isn't drawn again as an item of its
// own.
const GameObject* buttonLabel(const GameObject& go) {
    if (textOf(go)) return &go;
    for (const Transform* child : go.transform().children())
        if (child->gameObject().activeInHierarchy() && textOf(child->gameObject()))
            return &child->gameObject();
    return nullptr;
}

// Children that show a text, in layout order (left to right by their layout position).
std::vector<const GameObject*> textChildren(const GameObject& go) {
    std::vector<const GameObject*> out;
    for (const Transform* child : go.transform().children()) {
        const GameObject& c = child->gameObject();
        // Buttons are left out: as plain row text they could no longer be clicked.
        if (c.activeInHierarchy() && !c.getComponent<Button>() && textOf(c)) out.push_back(&c);
    }
    auto x = [](const GameObject* g) {
        const auto* l = g->getComponent<LayoutPosition>();
        return l ? l->anchoredPosition.x : 0.0f;
    };
    // The sort is stable, so texts without a layout position, which all count as x 0, keep their
    // order as children.
    std::stable_sort(out.begin(), out.end(), [&](auto* a, auto* b) { return x(a) < x(b); });
    return out;
}

// Measures the text at the size it is drawn in, unwrapped, and moves it back by half its extent. A
// dark copy one pixel down and to the right goes first, to keep light text readable on a light
// ground.
void textCentred(ImDrawList* draw, ImFont* font, float size, ImVec2 centre, ImU32 color, const char* text) {
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
    const ImVec2 at(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
    draw->AddText(font, size, ImVec2(at.x + 1, at.y + 1), IM_COL32(0, 0, 0, 160), text);
    draw->AddText(font, size, at, color, text);
}

// Placed on the screen by its own position (pointers): anything away from the canvas origin
// without a layout position of its own.
bool placedOnScreen(const GameObject& go) {
    if (go.getComponent<LayoutPosition>()) return false;
    const Vec3 p = go.transform().position();
    return p.x != 0.0f || p.y != 0.0f;
}

} // namespace

// Applied at drawing time, so the components keep the game's own colours and a change of palette
// shows on the next frame.
Color Hud::shown(const Color& c) const {
    return palette ? recolored(*palette, c) : c;
}

// Answers for the buttons noted since the last drawCanvases began, edges included; with none noted
// it is false.
bool Hud::overButton(Vec2 at) const {
    return std::any_of(buttons_.begin(), buttons_.end(), [&](const ScreenRect& r) {
        return at.x >= r.lo.x && at.x <= r.hi.x && at.y >= r.lo.y && at.y <= r.hi.y;
    });
}

// Must come straight after the ImGui::Button call, since ImGui reports the rectangle of the last
// item submitted.
void Hud::noteButton() {
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    buttons_.push_back({Vec2(lo.x, lo.y), Vec2(hi.x, hi.y)});
}

void Hud::drawCanvases(const Scene& scene, const Look& look, Vec2 screen, bool enabled) {
    // done_ holds the ids of texts already drawn within a button or row, headed_ the tables that
    // have had their heads. Left over from the frame before, they would make those texts and heads
    // vanish.
    done_.clear();
    headed_.clear();
    pointers_.clear();
    boxes_.clear();
    buttons_.clear();
    // Disabled buttons are still drawn, dimmed, but take no clicks. The matching EndDisabled is at
    // the very end, so a return in between would leave ImGui's stack unbalanced.
    ImGui::BeginDisabled(!enabled);
    roots_.clear();
    if (const DrawRegistry* registry = DrawRegistry::find(scene))
        for (const Canvas* canvas : registry->canvases()) {
            const GameObject& go = canvas->gameObject();
            if (go.destroyed()) continue;
            if (go.transform().parent())
                continue; // nested canvases draw with their root; others stand in the world
            roots_.push_back({canvas->sortingOrder, go.id(), &go});
        }
    // By sorting order, then as made.
    std::sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });

    std::vector<Panel> panels;
    for (const Root& root : roots_) {
        const GameObject* go = root.object;
        // What no placed panel holds gathers in the middle of the screen.
        panels.push_back({PanelPlace{}, go->id(), {}});
        // The panel is passed on as an index, not a reference: collect adds panels to the same
        // vector, which may move its elements as it grows.
        collect(*go, look, screen, panels, panels.size() - 1);
    }
    const float margin = grid.margin();
    for (const Panel& panel : panels) {
        // A panel with no text, enabled image or active button is left out, note included.
        // Otherwise an empty frame could show, and its box would count as taken space for the
        // markers and plates.
        const bool any = std::any_of(panel.items.begin(), panel.items.end(), [](const GameObject* go) {
            const Button* b = go->getComponent<Button>();
            const Image* i = go->getComponent<Image>();
            return textOf(*go) || (i && i->enabled()) || (b && b->isActiveAndEnabled());
        });
        if (!any) continue;
        // The factor 1 - 2 * pivot moves the panel inwards from the edge it is on: pivot 0 adds
        // the margin, 0.5 adds nothing, 1 takes it off. On a screen 1280 wide with a margin of 16,
        // x comes to 16, 640 or 1264.
        const PanelPlace& p = panel.place;
        // On the grid: a panel against an edge keeps the margin from it.
        const ImVec2 at(p.pivot.x * screen.x + (1.0f - 2.0f * p.pivot.x) * margin,
                        p.pivot.y * screen.y + (1.0f - 2.0f * p.pivot.y) * margin);
        // The pivot is also the window's own anchor, so a panel at the right edge grows to the
        // left as its content widens.
        ImGui::SetNextWindowPos(at, ImGuiCond_Always, ImVec2(p.pivot.x, p.pivot.y));
        ImGui::SetNextWindowBgAlpha(p.framed ? 0.55f : 0.0f);
        // ImGui tells windows apart by this name, so it has to stay the same from frame to frame.
        // A root with a place of its own yields two panels with one id, but the first then holds
        // no items and was skipped above, so the two never share a window.
        const std::string id = "##panel" + std::to_string(panel.id);
        ImGui::Begin(id.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
        ImFont* font = p.textScale >= 1.8f && fonts.large ? fonts.large : ImGui::GetFont();
        ImGui::PushFont(font);
        if (!p.note.empty()) {
            ImGui::PushTextWrapPos(std::max(screen.x - margin * 4.0f, 100.0f));
            ImGui::TextUnformatted(p.note.c_str());
            ImGui::PopTextWrapPos();
        }
        for (const GameObject* go : panel.items) drawItems(*go, look);
        ImGui::PopFont();
        // Read before End, while this window is still the current one. ImGui fits the window to
        // content it measured earlier, so the box can trail a change of content by a frame.
        const ImVec2 lo = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        boxes_.push_back({Vec2(lo.x, lo.y), Vec2(lo.x + size.x, lo.y + size.y)});
        ImGui::End();
    }
    // Comes after the panels because the markers are spread around boxes_, which is complete only
    // now.
    drawPointers(look, screen);
    ImGui::EndDisabled();
}

void Hud::collect(const GameObject& go, const Look& look, Vec2 screen, std::vector<Panel>& panels,
                  std::size_t current) {
    if (placedOnScreen(go)) {
        pointers_.push_back(&go); // drawn with everything below it at its own spot
        return;
    }
    // A place opens a new panel for this object and everything below it; without one, the object
    // stays in the panel its parent went to.
    if (const auto place = look.panelPlace ? look.panelPlace(go, screen) : std::nullopt) {
        panels.push_back({*place, go.id(), {}});
        current = panels.size() - 1;
    }
    // Parents go in before their children, and new panels come after the one they branch from.
    // drawItems relies on this: a button or row has marked its texts in done_ before their own
    // turn comes.
    panels[current].items.push_back(&go);
    for (const Transform* child : go.transform().children()) {
        const GameObject& c = child->gameObject();
        if (c.activeInHierarchy() && !c.destroyed()) collect(c, look, screen, panels, current);
    }
}

// Draws the texts on one line, at their columns if they have layout positions. It reads
// texts.front(), so the list must not be empty; drawItems calls it with two or more, already
// sorted from left to right.
void Hud::drawRow(const GameObject& go, const Look& look, const std::vector<const GameObject*>& texts,
                  const Image* backing) {
    auto columnX = [](const GameObject* g) {
        const auto* l = g->getComponent<LayoutPosition>();
        return l ? l->anchoredPosition.x : 0.0f;
    };
    const bool laidOut = std::any_of(texts.begin(), texts.end(), [](const GameObject* t) {
        return t->getComponent<LayoutPosition>() != nullptr;
    });
    // A table laid out by position keeps its columns: canvas units to points on the grid.
    const float perUnit = grid.unit * 0.42f;
    const float rowX = ImGui::GetCursorPosX();
    // Columns are measured from the first text, which stays at the cursor. With a grid unit of 2,
    // perUnit is 0.84, so a text 100 canvas units further right starts 84 points further right.
    const float x0 = columnX(texts.front());
    // Moves to the column of text i. A text too wide for its column pushes the next one on instead
    // of running under it: with the column at 100, the last text ending at 110 and a gap of 12,
    // the next starts at 122. Without layout positions the texts simply follow each other, a gap
    // apart.
    auto column = [&](std::size_t i, float& end) {
        if (i == 0) return;
        const float want = laidOut ? rowX + (columnX(texts[i]) - x0) * perUnit : 0.0f;
        const float gap = ImGui::GetFontSize() * 0.9f;
        ImGui::SameLine(laidOut ? std::max(want, end + gap) : 0.0f, laidOut ? -1.0f : gap);
    };

    const GameObject* table = go.transform().parent() ? &go.transform().parent()->gameObject() : nullptr;
    if (laidOut && table && !headed_.count(table->id()) && look.columnHeads) {
        // Marked before the heads are counted, so a table whose heads don't match the number of
        // texts goes without them for this frame instead of asking again at every row.
        headed_.insert(table->id());
        const std::vector<std::string> heads = look.columnHeads(*table);
        if (heads.size() == texts.size()) {
            float end = rowX;
            for (std::size_t i = 0; i < heads.size(); ++i) {
                column(i, end);
                ImGui::TextDisabled("%s", heads[i].c_str());
                // Item rectangles are in screen coordinates while SameLine counts from the
                // window's left edge, hence the subtraction.
                end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
            }
        }
    }

    const ImVec2 lo = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The backing can be sized only once the last text is placed, yet has to lie beneath them all.
    // So the texts go to channel 1 and the backing to channel 0, which the merge puts underneath.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    float end = rowX;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Color c;
        const std::string& t = *textOf(*texts[i], &c);
        column(i, end);
        // Over a backing the text is white, whatever its own colour, as the backing already shows
        // the row's colour.
        ImGui::TextColored(backing ? ImVec4(1, 1, 1, 1) : v4(shown(c)), "%s", t.c_str());
        end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
        done_.insert(texts[i]->id());
    }
    draw->ChannelsSetCurrent(0);
    if (backing) {
        const ImVec2 hi(ImGui::GetItemRectMax().x + 6, ImGui::GetItemRectMax().y + 2);
        draw->AddRectFilled(ImVec2(lo.x - 6, lo.y - 2), hi, u32(shown(backing->color), 0.85f), 4);
    }
    draw->ChannelsMerge();
}

// Draws an object as a button, else as a row of texts, else as its own text followed by its image.
// An object with none of these draws nothing; its children are items of their own.
void Hud::drawItems(const GameObject& go, const Look& look) {
    if (done_.count(go.id())) return;
    if (Button* button = go.getComponent<Button>()) {
        if (!button->isActiveAndEnabled()) return;
        // Its label: what the game calls it, else its own text, else its name less "Button".
        const GameObject* label = buttonLabel(go);
        if (label) done_.insert(label->id());
        std::string text = look.caption ? look.caption(go) : std::string();
        if (text.empty()) text = label ? *textOf(*label) : go.name();
        // "PlayButton" becomes "Play", while the length check keeps an object named just "Button"
        // from ending up with no label at all.
        if (!label && text.size() > 6 && text.ends_with("Button")) text.resize(text.size() - 6);
        // ImGui takes a button's identity from its label, so two buttons both reading "Play" in
        // one panel would clash. What follows ## counts towards the identity but isn't shown.
        text += "##" + std::to_string(go.id());
        const bool clicked = ImGui::Button(text.c_str());
        noteButton();
        if (clicked) {
            // When press is set it takes over the click altogether, and the button's own click()
            // isn't called from here.
            if (press)
                press(*button);
            else
                button->click();
        }
        return;
    }
    const Image* image = go.getComponent<Image>();
    const bool showsImage = image && image->enabled();
    // A row: several texts under one object, drawn on one line over its tinted image.
    const auto texts = textChildren(go);
    const bool laidOut = std::any_of(texts.begin(), texts.end(), [](const GameObject* t) {
        return t->getComponent<LayoutPosition>() != nullptr;
    });
    // A single text, or several with neither an image behind them nor layout positions, is no row:
    // the children are then drawn at their own turn, one below the other.
    if (texts.size() >= 2 && (showsImage || laidOut)) {
        drawRow(go, look, texts, showsImage ? image : nullptr);
        return;
    }
    Color color;
    if (const std::string* t = textOf(go, &color)) {
        if (const std::string caption = look.caption ? look.caption(go) : std::string(); !caption.empty()) {
            ImGui::TextDisabled("%s", caption.c_str());
            ImGui::SameLine();
        }
        ImGui::TextColored(v4(shown(color)), "%s", t->c_str());
    }
    if (!showsImage) return;
    const float r = ImGui::GetFontSize() * 0.5f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (const auto coin =
            image->sprite && look.coinSprite ? look.coinSprite(image->sprite->name) : std::nullopt) {
        // A coin spinning about its upright axis: as wide as the turn shows it.
        const float big = r * 2.0f;
        const ImVec2 c(at.x + big, at.y + big);
        // The turn counts whole rotations: at 0 the coin faces the viewer at full width, at 0.25
        // it is edge on, where the cosine is 0 and the lower limit of 0.12 keeps a thin sliver in
        // sight.
        const float wide = std::max(0.12f, std::abs(std::cos(coin->turn * 2.0f * kPi)));
        auto ellipse = [&](float rx, float ry, ImU32 col) {
            constexpr int kSides = 32;
            ImVec2 points[kSides];
            for (int i = 0; i < kSides; ++i) {
                const float a = 2.0f * kPi * float(i) / float(kSides);
                points[i] = ImVec2(c.x + std::cos(a) * rx, c.y + std::sin(a) * ry);
            }
            draw->AddConvexPolyFilled(points, kSides, col);
        };
        // Largest and darkest first, so that each smaller ellipse lies on the one before and the
        // outer one remains as a rim.
        ellipse(big * wide, big, IM_COL32(150, 100, 10, 255));
        ellipse(big * wide * 0.86f, big * 0.86f, IM_COL32(250, 200, 40, 255));
        ellipse(big * wide * 0.55f, big * 0.55f, IM_COL32(255, 225, 110, 255));
        // Shapes added to the draw list take up no room in the layout. The Dummy reserves it, or
        // the next item would land on top of the coin.
        ImGui::Dummy(ImVec2(big * 2, big * 2));
        return;
    }
    // An image alone is shown as a small disc filled clockwise by its fill amount.
    const ImVec2 c(at.x + r, at.y + r);
    draw->AddCircleFilled(c, r, IM_COL32(255, 255, 255, 40));
    const float fill = image->fillAmount();
    const Color col = shown(image->color);
    // Stopping just short of 1 lets a fill that rounding left at 0.9995 still show as a whole
    // disc.
    if (fill >= 0.999f) {
        draw->AddCircleFilled(c, r, u32(col));
    } else if (fill > 0.0f) {
        // Starting from the centre makes the arc a slice. The angle begins at the top, and since y
        // grows downwards, adding to it goes clockwise: a fill of 0.25 runs from twelve to three
        // o'clock.
        draw->PathLineTo(c);
        draw->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * fill, 24);
        draw->PathFillConvex(u32(col));
    }
    ImGui::Dummy(ImVec2(r * 2, r * 2));
}

void Hud::drawPointers(const Look& look, Vec2 screen) {
    if (pointers_.empty()) return;
    // The background list lies beneath every ImGui window, so a panel covers a marker and not the
    // other way round.
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    ImFont* font = fonts.body ? fonts.body : ImGui::GetFont();
    // Text added to a draw list isn't scaled by ImGui's global font scale, so it is multiplied in
    // here; all marker sizes follow from it.
    const float size = font->FontSize * ImGui::GetIO().FontGlobalScale;
    const float r = size * 0.95f;
    constexpr int kLines = 2; // the crowd and the distance under the marker
    // Every marker covers the same box around its point: the letter above a box marker, the
    // arrow's tip to either side, its texts below.
    const ScreenRect footprint{Vec2(-r * 1.7f, -r * 2.6f), Vec2(r * 1.7f, r * 1.9f + size * kLines)};

    // Screen positions count from the bottom left, as the scene's camera projects them.
    std::vector<Vec2> wanted;
    wanted.reserve(pointers_.size());
    for (const GameObject* go : pointers_) {
        const Vec3 p = go->transform().position();
        // On a screen 720 high, a pointer at y 700 from the bottom comes out at 20 from the top.
        wanted.emplace_back(p.x, screen.y - p.y);
    }
    // The results are matched to pointers_ by index, and a marker that gets no place isn't drawn
    // this frame.
    const auto placed = spreadMarkers(wanted, footprint, boxes_, screen, r * 0.3f);

    for (std::size_t m = 0; m < pointers_.size(); ++m) {
        if (!placed[m]) continue;
        const GameObject& go = *pointers_[m];
        const ImVec2 at(placed[m]->x, placed[m]->y);
        Color color{1, 1, 1, 1};
        if (const Image* image = go.getComponent<Image>(); image && image->enabled()) color = image->color;
        // Asked with the game's own colour, before the palette replaces it on the next line; the
        // other way round, the letter would depend on the palette chosen.
        const std::string letter = look.letterFor ? look.letterFor(color) : std::string();
        color = shown(color);
        // Turned about the screen's normal: an arrow towards something off screen.
        const Vec3 heading = go.transform().rotation() * Vec3(1, 0, 0);
        const bool arrow = std::abs(heading.x - 1.0f) > 1e-4f || std::abs(heading.y) > 1e-4f;
        if (arrow) {
            const Vec2 n = glm::normalize(Vec2(heading.x, -heading.y)); // y down on screen
            const Vec2 side(-n.y, n.x);
            // The tip reaches 1.6 radii out, while the triangle's base runs through the centre and
            // is hidden by the disc drawn over it. With r at 20, the point shows 12 pixels beyond
            // the disc.
            const Vec2 c(at.x, at.y), tip = c + n * (r * 1.6f);
            draw->AddTriangleFilled(ImVec2(tip.x, tip.y),
                                    ImVec2(c.x + side.x * r * 0.75f, c.y + side.y * r * 0.75f),
                                    ImVec2(c.x - side.x * r * 0.75f, c.y - side.y * r * 0.75f), u32(color));
            draw->AddCircleFilled(at, r, u32(color));
            draw->AddCircle(at, r, IM_COL32(255, 255, 255, 220), 24, 2);
        } else {
            draw->AddRect(ImVec2(at.x - r * 1.3f, at.y - r * 1.3f), ImVec2(at.x + r * 1.3f, at.y + r * 1.3f),
                          u32(color), 4, 0, 3);
        }
        // On an arrow the letter sits inside the filled disc and needs ink that contrasts with it;
        // above a box it stands over the scene and takes the marker's colour.
        if (!letter.empty())
            textCentred(draw, font, size, arrow ? at : ImVec2(at.x, at.y - r * 2.0f),
                        arrow ? inkOn(color) : u32(color), letter.c_str());
        // Its texts (the crowd, then the distance), below it.
        float dy = r * 1.9f + size * 0.5f;
        for (const Transform* child : go.transform().children())
            if (child->gameObject().activeInHierarchy())
                if (const std::string* t = textOf(child->gameObject())) {
                    textCentred(draw, font, size * 0.85f, ImVec2(at.x, at.y + dy),
                                IM_COL32(255, 255, 255, 255), t->c_str());
                    dy += size;
                }
    }
}

void Hud::drawOverlays(const FrameView& frame, const glm::mat4& vp, Vec2 screen) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    ImFont* font = fonts.body ? fonts.body : ImGui::GetFont();
    const float fontSize = font->FontSize * ImGui::GetIO().FontGlobalScale;
    // How long one upright world unit is on screen at this spot, so that marks shrink with
    // distance. It gives 0 when either end can't be projected.
    auto pixelsPerUnit = [&](const Vec3& at) {
        const auto a = project(vp, at, screen), b = project(vp, at + Vec3(0, 1, 0), screen);
        return a && b ? std::hypot(a->x - b->x, a->y - b->y) : 0.0f;
    };

    for (const WorldRing& ring : frame.rings) {
        const auto p = project(vp, ring.at, screen);
        if (!p) continue;
        // Each level of nesting takes the radius down to 72 % of the one outside it, so rings at
        // one spot lie inside each other: 1, 0.72, then about 0.52.
        const float r = pixelsPerUnit(ring.at) * 1.3f * std::pow(0.72f, float(ring.nesting));
        const float thickness = std::max(3.0f, r * 0.18f);
        const ImVec2 c(p->x, p->y);
        // The dark circle is the whole track, a little thicker than the arc laid over it, so an
        // empty ring still shows and a filled part keeps an outline.
        draw->AddCircle(c, r, IM_COL32(20, 20, 20, 150), 40, thickness + 2);
        if (ring.fill > 0.0f) {
            draw->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * std::min(ring.fill, 1.0f), 40);
            draw->PathStroke(u32(shown(ring.color)), 0, thickness);
        }
    }
    for (const WorldPlate& plate : frame.plates) {
        const auto p = project(vp, plate.at, screen);
        if (!p) continue;
        // A leader's plate grows with its crowd, so the leader is easy to find.
        const float size = fontSize * plate.scale, pad = 6.0f * plate.scale;
        const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, plate.text.c_str());
        const ImVec2 lo(p->x - extent.x * 0.5f - pad, p->y - extent.y * 0.5f - 2);
        const ImVec2 hi(p->x + extent.x * 0.5f + pad, p->y + extent.y * 0.5f + 2);
        // Under a HUD box it would show through the panel: left out. The boxes are the last
        // panels drawn (the frame before, when the panels come after the world's overlays).
        if (!plateShown({Vec2(lo.x, lo.y), Vec2(hi.x, hi.y)}, boxes_)) continue;
        const Color color = shown(plate.color);
        draw->AddRectFilled(lo, hi, u32(color, 0.9f), 4);
        draw->AddRect(lo, hi, IM_COL32(255, 255, 255, 200), 4);
        draw->AddText(font, size, ImVec2(lo.x + pad, lo.y + 2), inkOn(color), plate.text.c_str());
    }
    for (const WorldLabel& label : frame.labels)
        if (const auto p = project(vp, label.at, screen))
            textCentred(draw, font, fontSize, ImVec2(p->x, p->y), u32(shown(label.color)),
                        label.text.c_str());

    for (const Effect& e : frame.effects) {
        const auto p = project(vp, e.at + Vec3(0, 1, 0), screen);
        if (!p) continue;
        const float unit = pixelsPerUnit(e.at);
        if (e.cloud) {
            // A puff at the moment of capture; the house leaves its effect object switched on.
            if (e.age >= kCloudSeconds) continue;
            // Fades evenly from 150 to 0, with 75 left at 0.75 seconds. The age check above has to
            // come first, as a negative alpha would spill into the other bits of the packed
            // colour.
            const int alpha = int(150 * (1 - e.age / kCloudSeconds));
            for (int i = 0; i < 7; ++i) {
                // Seven discs spaced evenly on a flattened ring that slowly turns; the i in the
                // sine below makes them swell out of step with each other.
                const float a = 2 * kPi * i / 7 + e.age * 0.8f;
                const ImVec2 c(p->x + std::cos(a) * unit * 1.6f, p->y + std::sin(a) * unit * 0.7f - unit);
                draw->AddCircleFilled(c, unit * (0.8f + 0.25f * std::sin(e.age * 3 + i)),
                                      IM_COL32(235, 235, 240, alpha));
            }
        } else if (e.age < 0.8f) {
            // Over 0.8 seconds t goes from 0 to 1, carrying the ten sparks from 0.3 to 2.1 units
            // out while they fade away.
            const float t = e.age / 0.8f;
            const ImU32 col = IM_COL32(255, 240, 150, int(255 * (1 - t)));
            for (int i = 0; i < 10; ++i) {
                const float a = 2 * kPi * i / 10;
                const float d = unit * (0.3f + 1.8f * t);
                draw->AddCircleFilled(ImVec2(p->x + std::cos(a) * d, p->y + std::sin(a) * d),
                                      unit * 0.18f + 2, col);
            }
        }
    }
}

void Hud::drawFeedback(const FeedbackMarks& marks, const glm::mat4& vp, Vec2 screen, const Color& ink) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    // Laid down first, so that the pulse, the gains and the confetti are not greyed with the
    // scene.
    if (marks.greyedOut())
        draw->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y), IM_COL32(70, 70, 74, 150));
    if (const float pulse = marks.edgePulse(); pulse > 0.0f) {
        // Four strips, each 9 % of the shorter side (about 65 pixels at 1280 by 720), fade from
        // red at the edge to nothing. Corner colours go clockwise from the top left, and clear
        // keeps the same red so that only the alpha changes across a strip.
        const float w = std::min(screen.x, screen.y) * 0.09f;
        const ImU32 red = IM_COL32(230, 20, 20, int(190 * pulse)), clear = IM_COL32(230, 20, 20, 0);
        draw->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(screen.x, w), red, red, clear, clear);
        draw->AddRectFilledMultiColor(ImVec2(0, screen.y - w), ImVec2(screen.x, screen.y), clear, clear, red,
                                      red);
        draw->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, screen.y), red, clear, clear, red);
        draw->AddRectFilledMultiColor(ImVec2(screen.x - w, 0), ImVec2(screen.x, screen.y), clear, red, red,
                                      clear);
    }
    ImFont* font = fonts.large ? fonts.large : ImGui::GetFont();
    for (const FloatingGain& g : marks.gains()) {
        // A gain climbs 2.2 units a second, nearly 2.9 in its lifetime. When another one merges
        // into it, its age starts over, so it drops back and swells again.
        const float rise = g.age * 2.2f;
        const auto p = project(vp, g.at + Vec3(0, (g.crowd ? 3.8f : 5.0f) + rise, 0), screen);
        if (!p) continue;
        // Stays solid until 0.4 seconds before the end, then fades: at an age of 1.1 out of 1.3
        // seconds it is half gone.
        const float fade = std::clamp((FeedbackMarks::kGainSeconds - g.age) / 0.4f, 0.0f, 1.0f);
        const float pop = 1.0f + 0.35f * std::max(0.0f, 1.0f - g.age * 6.0f); // a little swell as it lands
        const std::string text = "+" + std::to_string(g.amount);
        const float size = font->FontSize * (g.crowd ? 0.85f : 0.7f) * pop;
        const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text.c_str());
        const ImVec2 at(p->x - extent.x * 0.5f, p->y - extent.y * 0.5f);
        // Four dark copies, each two pixels off, form an outline that fades with the number.
        for (const ImVec2 o : {ImVec2(-2, 0), ImVec2(2, 0), ImVec2(0, -2), ImVec2(0, 2)})
            draw->AddText(font, size, ImVec2(at.x + o.x, at.y + o.y), IM_COL32(20, 20, 30, int(220 * fade)),
                          text.c_str());
        draw->AddText(font, size, at,
                      g.crowd ? IM_COL32(255, 236, 90, int(255 * fade))
                              : IM_COL32(255, 255, 255, int(255 * fade)),
                      text.c_str());
    }
    // A negative age means no confetti. The age goes on growing after the shower, so the upper
    // limit is what ends the drawing.
    if (const float t = marks.confettiAge(); t >= 0.0f && t < 6.0f) {
        // Pieces in shades of the player's colour, falling and fluttering; each piece's path is
        // fixed by its number, so the shower looks the same every time.
        const float fade = std::clamp((6.0f - t) / 1.5f, 0.0f, 1.0f);
        for (int i = 0; i < 160; ++i) {
            // The multiplication wraps round in 32 bits and scatters neighbouring numbers widely.
            // The low half becomes u and the high half v, each from 0 to 1, and they set the
            // piece's place, speed and size.
            const std::uint32_t h = std::uint32_t(i) * 2654435761u;
            const float u = float(h & 0xffff) / 65535.0f, v = float((h >> 16) & 0xffff) / 65535.0f;
            const float x = screen.x * u + std::sin(t * (2.0f + 3.0f * v) + float(i)) * 30.0f;
            // On a screen 720 high, pieces fall at 120 to 280 pixels a second, and the faster ones
            // start lower down. Dividing by 720 makes the shower take the same time at any height.
            const float y = -40.0f + (t * (120.0f + 160.0f * v) + v * 200.0f) * screen.y / 720.0f;
            if (y > screen.y + 20) continue;
            const float shade = 0.55f + 0.45f * float((h >> 8) & 0xff) / 255.0f;
            // Every fifth piece is white. The others are mixed with a dark grey: at a shade of
            // 0.55, an ink channel of 1 comes out at 0.685.
            const Color c =
                (i % 5 == 0) ? Color{1, 1, 1, 1}
                             : Color{ink.r * shade + (1 - shade) * 0.3f, ink.g * shade + (1 - shade) * 0.3f,
                                     ink.b * shade + (1 - shade) * 0.3f, 1};
            // As the angle a grows, the piece turns and also changes size: a square of side 2 * s
            // at angle 0 is down to side s after a quarter turn, which reads as fluttering.
            const float a = t * (3.0f + 4.0f * u) + float(i), s = 5.0f + 4.0f * v;
            const ImVec2 d(std::cos(a) * s, std::sin(a) * s * 0.5f);
            const ImVec2 e(-std::sin(a) * s * 0.5f, std::cos(a) * s);
            draw->AddQuadFilled(ImVec2(x - d.x - e.x, y - d.y - e.y), ImVec2(x + d.x - e.x, y + d.y - e.y),
                                ImVec2(x + d.x + e.x, y + d.y + e.y), ImVec2(x - d.x + e.x, y - d.y + e.y),
                                u32(c, fade));
        }
    }
}

// Goes to the foreground list, above all panels, and draws nothing while the stick isn't held.
void Hud::drawStick(const FloatingStick& stick) {
    if (!stick.held()) return;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const Vec2 b = stick.base(), k = stick.knob();
    draw->AddCircleFilled(ImVec2(b.x, b.y), stick.radius(), IM_COL32(255, 255, 255, 40), 40);
    draw->AddCircle(ImVec2(b.x, b.y), stick.radius(), IM_COL32(255, 255, 255, 140), 40, 3);
    // The dead zone is a share of the stick's radius, so this thin ring scales with it.
    draw->AddCircle(ImVec2(b.x, b.y), stick.radius() * stick.deadZone, IM_COL32(255, 255, 255, 60), 24, 1);
    draw->AddCircleFilled(ImVec2(k.x, k.y), stick.radius() * 0.42f, IM_COL32(255, 255, 255, 170), 32);
}

// Returns what the item clicked in this frame asks for, or None. It leaves before ImGui::Begin
// when the menu is hidden, so Begin and End stay paired.
PauseMenu::Action Hud::drawPause(PauseMenu& menu, const PauseSettings& settings, Vec2 screen) {
    if (!menu.shown()) return PauseMenu::Action::None;
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y),
                                                  IM_COL32(0, 0, 0, 110));
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.45f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##pause", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    if (fonts.large) ImGui::PushFont(fonts.large);
    ImGui::TextUnformatted(menu.page() == PauseMenu::Page::Settings ? "Settings" : "Paused");
    if (fonts.large) ImGui::PopFont();
    // Wide enough for the longest label ("Colour-blind colours: off").
    const float wide = std::max(ImGui::GetFontSize() * 14.0f, ImGui::GetItemRectSize().x);
    PauseMenu::Action action = PauseMenu::Action::None;
    // Declared outside the loop because label only points into them: a string local to its case
    // would be gone before ImGui::Button reads it.
    std::string volumeLabel, detailLabel;
    for (const PauseMenu::Item item : menu.items()) {
        using Item = PauseMenu::Item;
        const char* label = "";
        // The labels of switches tell the present state, not what a press would do: "Sound: off"
        // means that it is muted now.
        switch (item) {
        case Item::PlayOn:
            label = "Play on";
            break;
        case Item::Restart:
            label = "Restart";
            break;
        case Item::Settings:
            label = "Settings";
            break;
        case Item::Quit:
            label = "Quit";
            break;
        case Item::Fullscreen:
            label = settings.fullscreen ? "Full screen: on" : "Full screen: off";
            break;
        case Item::ColourBlind:
            label = settings.colourBlind ? "Colour-blind colours: on" : "Colour-blind colours: off";
            break;
        case Item::Volume:
            volumeLabel = "Sound volume: " + std::to_string(settings.volume) + " %";
            label = volumeLabel.c_str();
            break;
        case Item::Mute:
            label = settings.muted ? "Sound: off" : "Sound: on";
            break;
        case Item::CrowdDetail:
            detailLabel = "Crowd detail: " + settings.crowdDetail;
            label = detailLabel.c_str();
            break;
        case Item::Back:
            label = "Back";
            break;
        }
        const bool clicked = ImGui::Button(label, ImVec2(wide, 0));
        noteButton();
        // The result is kept until after the loop, so the remaining buttons are still drawn and
        // noted in the frame of the click.
        if (clicked) action = menu.press(item);
    }
    ImGui::TextDisabled("Esc or the gamepad's Start plays on; M mutes; Ctrl+Q quits");
    ImGui::End();
    return action;
}

} // namespace throng::render
