#include "App/ToolFileMoves.h"

ToolFileMoves& ToolFileMoves::shared() {
    static ToolFileMoves moves;
    return moves;
}
