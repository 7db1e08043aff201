// The commands that add objects ("add" with a button, image, text or template,
// "add-rect", "play", "overlay"), set their properties, move, attach, replace and
// measure them. Their places in the command table are kept by the interpreter; the
// commands themselves come with the script objects, and until then do nothing.
#include "animation/Animator.h"

void Animator::RunObjectCommand(const ScriptCommand&, DynamicWidget*, ScriptButton*) {}
