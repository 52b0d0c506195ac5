#pragma once
// Whether scripts may read the screen into a texture. A script that takes a texture from a download without read
// permission could otherwise draw it and read the pixels back; from then on, for the rest of the process, reading
// the screen is refused.

bool IsScreenReadAllowed();
void DisallowScreenRead();
