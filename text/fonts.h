// Fonts and the picture-glyph image.
#pragma once

void FontBuildAll();   // builds the fonts of every family and size
void FontFreeAll();    // deletes all fonts and the face list
void GlyphSurfFree();  // releases the picture-glyph surface
