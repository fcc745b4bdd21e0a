// Stencil marking: the colour is not written.
void psMain() { oC0 = vec4(0.0); }
