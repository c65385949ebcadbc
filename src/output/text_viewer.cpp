#include "output/text_viewer.h"
