#pragma once
// The player's cash as the world's purchase checks read it: the selected profile's
// state points it at its cash (the profiles live above the world). Null reads as 0.

extern const int* gPlayerCash;

inline int GetPlayerCash()
{
    return gPlayerCash ? *gPlayerCash : 0;
}
