/* Prints the C name of every function of the procedural table, one a line: the list
 * the exported symbols of libsprymesh_c are checked against. */
#include <sprymesh_c.h>
#include <stdio.h>

int main(void) {
#define SM_S(W, Op, R, N, P) puts("sm_" #W #Op);
#define SM_O_AS(W, CName, Op, R, N, P) puts("sm_" #W #CName);
#define SM_O(W, Op, R, N, P) puts("sm_" #W #Op);
#define SM_NEW(W) puts("sm_" #W "Create");
#include "sprymesh/procedural_table.h"
    return 0;
}
