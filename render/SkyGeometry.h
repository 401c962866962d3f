// Line and sphere intersections of the atmosphere and cloud shadows.
//
// Floats throughout, with the renderer's fast square root.
#pragma once

// Distance from p to the line through the origin along d; nearest receives
// the line's nearest point t d and parameter receives t.
float DistanceFromPointToLine(const float p[3], const float d[3], float nearest[3], float* parameter);

// Where the view line (p.x, p.y, z) meets the unit sphere around n: point
// receives (p.x, p.y, larger z) and z the smaller one; both z are 0 when the
// line misses.
void FindCylinderZfromNearest(const float p[3], const float n[3], float point[3], float* z);

// Where the ray p + m (p + l) leaves the unit sphere; (1, 0, 0) when it
// never meets it.
void SkiesAbove(const float p[3], const float l[3], float out[3]);
