#pragma once
// Model names the window knows how to draw. A renderer's `mesh` holds one of these; any other
// name (or none) is drawn from the object's collider or as a small block.

namespace throng::mesh_names {

inline constexpr char kFigure[] = "Figure";            // a crowd member or leader body
inline constexpr char kOneStorey[] = "HouseOneStorey"; // checkpoint houses by storeys
inline constexpr char kTwoStorey[] = "HouseTwoStorey";
inline constexpr char kThreeStorey[] = "HouseThreeStorey";
inline constexpr char kNormalHouse[] = "HouseNormal"; // self-contained houses
inline constexpr char kBoxHouse[] = "HouseBox";
inline constexpr char kMultiStorey[] = "HouseMultiStorey";
inline constexpr char kSelectionGround[] = "SelectionGround"; // flat disc under a house
inline constexpr char kCrown[] = "Crown";
inline constexpr char kBlock[] = "Block"; // a plain box, sized by the object's box collider

} // namespace throng::mesh_names
