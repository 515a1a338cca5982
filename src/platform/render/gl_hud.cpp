#include "platform/render/gl_hud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <imgui.h>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/input/stick_input.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

ImU32 u32(const Color& c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

bool brightColor(const Color& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.55f;
}

const Text* buttonLabel(const GameObject& go) {
    if (const Text* own = go.getComponent<Text>()) return own;
    for (const Transform* child : go.transform().children())
        if (child->gameObject().activeInHierarchy())
            if (const Text* t = child->gameObject().getComponent<Text>()) return t;
    return nullptr;
}

void textCentred(ImDrawList* draw, ImFont* font, float size, ImVec2 centre, ImU32 color, const char* text) {
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
    const ImVec2 at(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
    draw->AddText(font, size, ImVec2(at.x + 1, at.y + 1), IM_COL32(0, 0, 0, 160), text);
    draw->AddText(font, size, at, color, text);
}

// Crowd counts read with two digits, as on every count label of the game.
std::string twoDigits(std::size_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

} // namespace

void Hud::drawCanvases(const Scene& scene, const Look& look, Vec2 screen, bool enabled) {
    labels_.clear();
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
    for (const Panel& panel : panels) {
        const bool any = std::any_of(panel.items.begin(), panel.items.end(), [](const GameObject* go) {
            const Text* t = go->getComponent<Text>();
            const Button* b = go->getComponent<Button>();
            return (t && t->enabled() && !t->text.empty()) || go->getComponent<Image>() || (b && b->shown());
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
    if (Button* button = go.getComponent<Button>(); button && button->shown()) {
        const Text* label = buttonLabel(go);
        if (label) labels_.insert(label);
        const std::string text =
            (label && !label->text.empty() ? label->text : go.name()) + "##" + std::to_string(go.id());
        if (ImGui::Button(text.c_str())) button->press();
    }
    if (const Text* t = go.getComponent<Text>(); t && t->enabled() && !t->text.empty() && !labels_.count(t)) {
        if (const std::string caption = look.caption ? look.caption(go) : std::string(); !caption.empty()) {
            ImGui::TextDisabled("%s", caption.c_str());
            ImGui::SameLine();
        }
        ImGui::TextColored(ImVec4(t->color.r, t->color.g, t->color.b, t->color.a), "%s", t->text.c_str());
    }
    if (const Image* image = go.getComponent<Image>(); image && image->enabled()) {
        // An image is shown as a small disc filled clockwise by its fill amount.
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
        ImGui::SameLine();
        ImGui::NewLine();
    }
}

void Hud::drawOverlays(const FrameView& frame, const glm::mat4& vp, Vec2 screen, const Look& look) {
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
    for (const WorldLabel& label : frame.labels)
        if (const auto p = project(vp, label.at, screen))
            textCentred(draw, font, fontSize, ImVec2(p->x, p->y), u32(label.color), label.text.c_str());

    for (const Effect& e : frame.effects) {
        const auto p = project(vp, e.at + Vec3(0, 1, 0), screen);
        if (!p) continue;
        const float unit = pixelsPerUnit(e.at);
        if (e.cloud) {
            for (int i = 0; i < 7; ++i) {
                const float a = 2 * kPi * i / 7 + e.age * 0.8f;
                const ImVec2 c(p->x + std::cos(a) * unit * 1.6f, p->y + std::sin(a) * unit * 0.7f - unit);
                draw->AddCircleFilled(c, unit * (0.8f + 0.25f * std::sin(e.age * 3 + i)),
                                      IM_COL32(235, 235, 240, 150));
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

    // Leader plates: the team's letter and crowd size; at the screen edge when out of view.
    const float margin = fontSize * 1.6f;
    std::vector<Vec2> markers; // edge markers placed so far, kept from covering one another
    for (const Plate& plate : frame.plates) {
        const LeaderLook& l = *plate.look;
        const std::string count = twoDigits(plate.count);
        std::string text = l.letter;
        text += ' ';
        text += count;
        const ImU32 ink = brightColor(l.color) ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255);
        auto p = project(vp, plate.at, screen);
        const bool inView =
            p && p->x > margin && p->x < screen.x - margin && p->y > margin && p->y < screen.y - margin;
        if (inView) {
            const ImVec2 extent = font->CalcTextSizeA(fontSize, 1e9f, 0.0f, text.c_str());
            const ImVec2 lo(p->x - extent.x * 0.5f - 5, p->y - extent.y * 0.5f - 2);
            const ImVec2 hi(p->x + extent.x * 0.5f + 5, p->y + extent.y * 0.5f + 2);
            draw->AddRectFilled(lo, hi, u32(l.color, 0.9f), 4);
            draw->AddRect(lo, hi, IM_COL32(255, 255, 255, 200), 4);
            draw->AddText(font, fontSize, ImVec2(lo.x + 5, lo.y + 2), ink, text.c_str());
            continue;
        }
        if (l.name == look.cameraTarget) continue;
        // Out of view: a marker on the edge towards the leader, as seen from the screen centre.
        const Vec2 centre = screen * 0.5f;
        Vec2 dir;
        if (p) {
            dir = *p - centre;
        } else { // behind the camera: its ground direction from the view's focus
            const Vec3 d = plate.at - frame.focus.value_or(Vec3(0.0f));
            dir = Vec2(d.x, -d.z);
        }
        if (glm::length(dir) < 1e-3f) dir = Vec2(0, -1);
        const Vec2 half = centre - Vec2(margin * 1.2f);
        const float k =
            std::min(half.x / std::max(std::abs(dir.x), 1e-3f), half.y / std::max(std::abs(dir.y), 1e-3f));
        Vec2 at = centre + dir * k;
        const Vec2 n = glm::normalize(dir);
        const float r = fontSize * 0.95f;
        const Vec2 along = std::abs(at.x - centre.x) >= half.x - 1.0f ? Vec2(0, 1) : Vec2(1, 0);
        for (int tries = 0; tries < 8; ++tries) {
            const auto near = std::find_if(markers.begin(), markers.end(),
                                           [&](const Vec2& m) { return glm::length(m - at) < r * 2.6f; });
            if (near == markers.end()) break;
            const float side = glm::dot(at - *near, along) >= 0.0f ? 1.0f : -1.0f;
            at = glm::clamp(*near + along * (side * r * 2.7f), Vec2(margin), screen - Vec2(margin));
        }
        markers.push_back(at);
        const Vec2 tip = at + n * (r * 1.5f), side(-n.y, n.x);
        draw->AddTriangleFilled(ImVec2(tip.x, tip.y),
                                ImVec2(at.x + side.x * r * 0.7f, at.y + side.y * r * 0.7f),
                                ImVec2(at.x - side.x * r * 0.7f, at.y - side.y * r * 0.7f), u32(l.color));
        draw->AddCircleFilled(ImVec2(at.x, at.y), r, u32(l.color));
        draw->AddCircle(ImVec2(at.x, at.y), r, IM_COL32(255, 255, 255, 220), 24, 2);
        textCentred(draw, font, fontSize, ImVec2(at.x, at.y), ink, l.letter.c_str());
        textCentred(draw, font, fontSize * 0.8f, ImVec2(at.x - n.x * r * 1.9f, at.y - n.y * r * 1.9f),
                    IM_COL32(255, 255, 255, 255), count.c_str());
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
