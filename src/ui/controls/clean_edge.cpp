/*
 * Raises a trial edge to the top of each child it cuts, strictly shrinking it, and rescans until a
 * whole pass cuts none.
 */
#include "ui/controls/clean_edge.h"

#include <algorithm>

int HeightCuttingNoChild(const wxWindow* parent, int height) {
  int edge = std::max(height, 0);
  for (bool cut = true; cut && edge > 0;) {
    cut = false;
    for (const wxWindow* child : parent->GetChildren()) {
      const wxRect r = child->GetRect();
      if (r.y < edge && r.y + r.height > edge) {
        edge = std::max(r.y, 0);
        cut = true;
      }
    }
  }
  return edge;
}
