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
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCloudSeconds = 1.5f; // how long the capture cloud shows

ImU32 u32(const Color& c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

ImVec4 v4(const Color& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

bool brightColor(const Color& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.55f;
}

ImU32 inkOn(const Color& c) {
    return brightColor(c) ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255);
}

// What an object shows as text: a screen text or a world text label.
const std::string* textOf(const GameObject& go, Color* color = nullptr) {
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
        if (c.activeInHierarchy() && !c.getComponent<Button>() && textOf(c)) out.push_back(&c);
    }
    auto x = [](const GameObject* g) {
        const auto* l = g->getComponent<LayoutPosition>();
        return l ? l->anchoredPosition.x : 0.0f;
    };
    std::stable_sort(out.begin(), out.end(), [&](auto* a, auto* b) { return x(a) < x(b); });
    return out;
}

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

void Hud::drawCanvases(const Scene& scene, const Look& look, Vec2 screen, bool enabled) {
    done_.clear();
    pointers_.clear();
    drawnPointers_.clear();
    ImGui::BeginDisabled(!enabled);
    std::vector<std::pair<int, const GameObject*>> roots;
    for (const auto& owned : scene.objects()) {
        const GameObject& go = *owned;
        if (!go.activeInHierarchy() || go.destroyed()) continue;
        const Canvas* canvas = go.getComponent<Canvas>();
        if (!canvas || !canvas->enabled()) continue;
        if (go.transform().parent())
            continue; // nested canvases draw with their root; others stand in the world
        roots.emplace_back(canvas->sortingOrder, &go);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Panel> panels;
    for (const auto& [order, go] : roots) {
        // What no placed panel holds gathers in the middle of the screen.
        panels.push_back({PanelPlace{}, go->id(), {}});
        collect(*go, look, panels, panels.size() - 1);
    }
    for (const GameObject* pointer : pointers_) drawPointer(*pointer, look, screen);
    for (const Panel& panel : panels) {
        const bool any = std::any_of(panel.items.begin(), panel.items.end(), [](const GameObject* go) {
            const Button* b = go->getComponent<Button>();
            const Image* i = go->getComponent<Image>();
            return textOf(*go) || (i && i->enabled()) || (b && b->isActiveAndEnabled());
        });
        if (!any) continue;
        const PanelPlace& p = panel.place;
        ImGui::SetNextWindowPos(ImVec2(p.pivot.x * screen.x, p.pivot.y * screen.y), ImGuiCond_Always,
                                ImVec2(p.pivot.x, p.pivot.y));
        ImGui::SetNextWindowBgAlpha(p.framed ? 0.55f : 0.0f);
        const std::string id = "##panel" + std::to_string(panel.id);
        ImGui::Begin(id.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
        ImFont* font = p.textScale >= 1.8f && fonts.large ? fonts.large : ImGui::GetFont();
        ImGui::PushFont(font);
        for (const GameObject* go : panel.items) drawItems(*go, look);
        ImGui::PopFont();
        ImGui::End();
    }
    ImGui::EndDisabled();
}

void Hud::collect(const GameObject& go, const Look& look, std::vector<Panel>& panels, std::size_t current) {
    if (placedOnScreen(go)) {
        pointers_.push_back(&go); // drawn with everything below it at its own spot
        return;
    }
    if (const auto place = look.panelPlace ? look.panelPlace(go) : std::nullopt) {
        panels.push_back({*place, go.id(), {}});
        current = panels.size() - 1;
    }
    panels[current].items.push_back(&go);
    for (const Transform* child : go.transform().children()) {
        const GameObject& c = child->gameObject();
        if (c.activeInHierarchy() && !c.destroyed()) collect(c, look, panels, current);
    }
}

void Hud::drawItems(const GameObject& go, const Look& look) {
    if (done_.count(go.id())) return;
    if (Button* button = go.getComponent<Button>()) {
        if (!button->isActiveAndEnabled()) return;
        // Its label: what the game calls it, else its own text, else its name less "Button".
        const GameObject* label = buttonLabel(go);
        if (label) done_.insert(label->id());
        std::string text = look.caption ? look.caption(go) : std::string();
        if (text.empty()) text = label ? *textOf(*label) : go.name();
        if (!label && text.size() > 6 && text.ends_with("Button")) text.resize(text.size() - 6);
        text += "##" + std::to_string(go.id());
        if (ImGui::Button(text.c_str())) {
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
    if (texts.size() >= 2 && (showsImage || laidOut)) {
        const ImVec2 lo = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->ChannelsSplit(2);
        draw->ChannelsSetCurrent(1);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            Color c;
            const std::string& t = *textOf(*texts[i], &c);
            if (i) ImGui::SameLine(0.0f, ImGui::GetFontSize() * 0.9f);
            ImGui::TextColored(showsImage ? ImVec4(1, 1, 1, 1) : v4(c), "%s", t.c_str());
            done_.insert(texts[i]->id());
        }
        draw->ChannelsSetCurrent(0);
        if (showsImage) {
            const ImVec2 hi(ImGui::GetItemRectMax().x + 6, ImGui::GetItemRectMax().y + 2);
            draw->AddRectFilled(ImVec2(lo.x - 6, lo.y - 2), hi, u32(image->color, 0.85f), 4);
        }
        draw->ChannelsMerge();
        return;
    }
    Color color;
    if (const std::string* t = textOf(go, &color)) {
        if (const std::string caption = look.caption ? look.caption(go) : std::string(); !caption.empty()) {
            ImGui::TextDisabled("%s", caption.c_str());
            ImGui::SameLine();
        }
        ImGui::TextColored(v4(color), "%s", t->c_str());
    }
    if (showsImage) {
        // An image alone is shown as a small disc filled clockwise by its fill amount.
        const float r = ImGui::GetFontSize() * 0.5f;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 c(at.x + r, at.y + r);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddCircleFilled(c, r, IM_COL32(255, 255, 255, 40));
        const float fill = image->fillAmount();
        if (fill >= 0.999f) {
            draw->AddCircleFilled(c, r, u32(image->color));
        } else if (fill > 0.0f) {
            draw->PathLineTo(c);
            draw->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * fill, 24);
            draw->PathFillConvex(u32(image->color));
        }
        ImGui::Dummy(ImVec2(r * 2, r * 2));
    }
}

void Hud::drawPointer(const GameObject& go, const Look& look, Vec2 screen) {
    // Screen positions count from the bottom left, as the scene's camera projects them.
    const Vec3 p = go.transform().position();
    ImVec2 at(p.x, screen.y - p.y);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    ImFont* font = fonts.body ? fonts.body : ImGui::GetFont();
    const float size = font->FontSize;
    const float r = size * 0.95f;
    // Pointers to leaders in the same direction would hide one another; slide this one along
    // the screen edge it sits on until it is clear.
    const bool onSide = at.x < r * 3 || at.x > screen.x - r * 3;
    for (int tries = 0; tries < 8; ++tries) {
        const auto near = std::find_if(drawnPointers_.begin(), drawnPointers_.end(), [&](const Vec2& q) {
            return std::hypot(q.x - at.x, q.y - at.y) < r * 2.8f;
        });
        if (near == drawnPointers_.end()) break;
        if (onSide)
            at.y = near->y + (at.y >= near->y ? 1.0f : -1.0f) * r * 3.0f;
        else
            at.x = near->x + (at.x >= near->x ? 1.0f : -1.0f) * r * 3.0f;
    }
    drawnPointers_.emplace_back(at.x, at.y);
    Color color{1, 1, 1, 1};
    if (const Image* image = go.getComponent<Image>(); image && image->enabled()) color = image->color;
    const std::string letter = look.letterFor ? look.letterFor(color) : std::string();
    // Turned about the screen's normal: an arrow towards something off screen.
    const Vec3 heading = go.transform().rotation() * Vec3(1, 0, 0);
    const bool arrow = std::abs(heading.x - 1.0f) > 1e-4f || std::abs(heading.y) > 1e-4f;
    if (arrow) {
        const Vec2 n = glm::normalize(Vec2(heading.x, -heading.y)); // y down on screen
        const Vec2 side(-n.y, n.x);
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
    if (!letter.empty())
        textCentred(draw, font, size, arrow ? at : ImVec2(at.x, at.y - r * 2.0f),
                    arrow ? inkOn(color) : u32(color), letter.c_str());
    // Its texts (the crowd beside an arrow, under a box).
    std::vector<std::string> texts;
    for (const Transform* t = &go.transform(); t;) {
        for (const Transform* child : t->children())
            if (child->gameObject().activeInHierarchy())
                if (const std::string* s = textOf(child->gameObject())) texts.push_back(*s);
        break;
    }
    // Below the marker, or above it where the screen ends.
    const float first = arrow ? r * 1.9f : r * 2.0f;
    const bool above = at.y + first + size * float(texts.size()) > screen.y;
    float dy = above ? -(first + size * float(texts.size() - 1)) : first;
    if (above && !arrow) dy -= r * 2.0f; // over the letter
    for (const std::string& t : texts) {
        textCentred(draw, font, size * 0.85f, ImVec2(at.x, at.y + dy), IM_COL32(255, 255, 255, 255),
                    t.c_str());
        dy += size;
    }
}

void Hud::drawOverlays(const FrameView& frame, const glm::mat4& vp, Vec2 screen) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    ImFont* font = fonts.body ? fonts.body : ImGui::GetFont();
    const float fontSize = font->FontSize;
    auto pixelsPerUnit = [&](const Vec3& at) {
        const auto a = project(vp, at, screen), b = project(vp, at + Vec3(0, 1, 0), screen);
        return a && b ? std::hypot(a->x - b->x, a->y - b->y) : 0.0f;
    };

    for (const WorldRing& ring : frame.rings) {
        const auto p = project(vp, ring.at, screen);
        if (!p) continue;
        const float r = pixelsPerUnit(ring.at) * 1.3f * std::pow(0.72f, float(ring.nesting));
        const float thickness = std::max(3.0f, r * 0.18f);
        const ImVec2 c(p->x, p->y);
        draw->AddCircle(c, r, IM_COL32(20, 20, 20, 150), 40, thickness + 2);
        if (ring.fill > 0.0f) {
            draw->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * std::min(ring.fill, 1.0f), 40);
            draw->PathStroke(u32(ring.color), 0, thickness);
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
        draw->AddRectFilled(lo, hi, u32(plate.color, 0.9f), 4);
        draw->AddRect(lo, hi, IM_COL32(255, 255, 255, 200), 4);
        draw->AddText(font, size, ImVec2(lo.x + pad, lo.y + 2), inkOn(plate.color), plate.text.c_str());
    }
    for (const WorldLabel& label : frame.labels)
        if (const auto p = project(vp, label.at, screen))
            textCentred(draw, font, fontSize, ImVec2(p->x, p->y), u32(label.color), label.text.c_str());

    for (const Effect& e : frame.effects) {
        const auto p = project(vp, e.at + Vec3(0, 1, 0), screen);
        if (!p) continue;
        const float unit = pixelsPerUnit(e.at);
        if (e.cloud) {
            // A puff at the moment of capture; the house leaves its effect object switched on.
            if (e.age >= kCloudSeconds) continue;
            const int alpha = int(150 * (1 - e.age / kCloudSeconds));
            for (int i = 0; i < 7; ++i) {
                const float a = 2 * kPi * i / 7 + e.age * 0.8f;
                const ImVec2 c(p->x + std::cos(a) * unit * 1.6f, p->y + std::sin(a) * unit * 0.7f - unit);
                draw->AddCircleFilled(c, unit * (0.8f + 0.25f * std::sin(e.age * 3 + i)),
                                      IM_COL32(235, 235, 240, alpha));
            }
        } else if (e.age < 0.8f) {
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
    if (marks.greyedOut())
        draw->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y), IM_COL32(70, 70, 74, 150));
    if (const float pulse = marks.edgePulse(); pulse > 0.0f) {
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
        const float rise = g.age * 2.2f;
        const auto p = project(vp, g.at + Vec3(0, (g.crowd ? 3.8f : 5.0f) + rise, 0), screen);
        if (!p) continue;
        const float fade = std::clamp((FeedbackMarks::kGainSeconds - g.age) / 0.4f, 0.0f, 1.0f);
        const float pop = 1.0f + 0.35f * std::max(0.0f, 1.0f - g.age * 6.0f); // a little swell as it lands
        const std::string text = "+" + std::to_string(g.amount);
        const float size = font->FontSize * (g.crowd ? 0.85f : 0.7f) * pop;
        const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text.c_str());
        const ImVec2 at(p->x - extent.x * 0.5f, p->y - extent.y * 0.5f);
        for (const ImVec2 o : {ImVec2(-2, 0), ImVec2(2, 0), ImVec2(0, -2), ImVec2(0, 2)})
            draw->AddText(font, size, ImVec2(at.x + o.x, at.y + o.y), IM_COL32(20, 20, 30, int(220 * fade)),
                          text.c_str());
        draw->AddText(font, size, at,
                      g.crowd ? IM_COL32(255, 236, 90, int(255 * fade))
                              : IM_COL32(255, 255, 255, int(255 * fade)),
                      text.c_str());
    }
    if (const float t = marks.confettiAge(); t >= 0.0f && t < 6.0f) {
        // Pieces in shades of the player's colour, falling and fluttering; each piece's path is
        // fixed by its number, so the shower looks the same every time.
        const float fade = std::clamp((6.0f - t) / 1.5f, 0.0f, 1.0f);
        for (int i = 0; i < 160; ++i) {
            const std::uint32_t h = std::uint32_t(i) * 2654435761u;
            const float u = float(h & 0xffff) / 65535.0f, v = float((h >> 16) & 0xffff) / 65535.0f;
            const float x = screen.x * u + std::sin(t * (2.0f + 3.0f * v) + float(i)) * 30.0f;
            const float y = -40.0f + (t * (120.0f + 160.0f * v) + v * 200.0f) * screen.y / 720.0f;
            if (y > screen.y + 20) continue;
            const float shade = 0.55f + 0.45f * float((h >> 8) & 0xff) / 255.0f;
            const Color c =
                (i % 5 == 0) ? Color{1, 1, 1, 1}
                             : Color{ink.r * shade + (1 - shade) * 0.3f, ink.g * shade + (1 - shade) * 0.3f,
                                     ink.b * shade + (1 - shade) * 0.3f, 1};
            const float a = t * (3.0f + 4.0f * u) + float(i), s = 5.0f + 4.0f * v;
            const ImVec2 d(std::cos(a) * s, std::sin(a) * s * 0.5f);
            const ImVec2 e(-std::sin(a) * s * 0.5f, std::cos(a) * s);
            draw->AddQuadFilled(ImVec2(x - d.x - e.x, y - d.y - e.y), ImVec2(x + d.x - e.x, y + d.y - e.y),
                                ImVec2(x + d.x + e.x, y + d.y + e.y), ImVec2(x - d.x + e.x, y - d.y + e.y),
                                u32(c, fade));
        }
    }
}

void Hud::drawStick(const FloatingStick& stick) {
    if (!stick.held()) return;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const Vec2 b = stick.base(), k = stick.knob();
    draw->AddCircleFilled(ImVec2(b.x, b.y), stick.radius(), IM_COL32(255, 255, 255, 40), 40);
    draw->AddCircle(ImVec2(b.x, b.y), stick.radius(), IM_COL32(255, 255, 255, 140), 40, 3);
    draw->AddCircle(ImVec2(b.x, b.y), stick.radius() * stick.deadZone, IM_COL32(255, 255, 255, 60), 24, 1);
    draw->AddCircleFilled(ImVec2(k.x, k.y), stick.radius() * 0.42f, IM_COL32(255, 255, 255, 170), 32);
}

bool Hud::drawPause(Vec2 screen) {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y),
                                                  IM_COL32(0, 0, 0, 110));
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.45f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##pause", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    if (fonts.large) ImGui::PushFont(fonts.large);
    ImGui::TextUnformatted("Paused");
    if (fonts.large) ImGui::PopFont();
    ImGui::TextUnformatted("Esc or the gamepad's Start plays on");
    const bool resume = ImGui::Button("Play on");
    ImGui::End();
    return resume;
}

} // namespace throng::render
