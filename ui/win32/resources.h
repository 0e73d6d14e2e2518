// Resource ids, shared by the resource script and the code.
#pragma once

// The application icon: the first icon group, which Explorer shows for the program.
#define kApplicationIcon 1
