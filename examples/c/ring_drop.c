/* A soft ring dropped onto a sloped zone, through the C interface: the ring's centre
 * is printed every 40 steps, then every mass's position. Build against the installed
 * library with
 *     cc -std=c99 ring_drop.c $(pkg-config --cflags --libs sprymesh_c) -lm
 */
#include <math.h>
#include <sprymesh_c.h>
#include <stdio.h>

#define RIM 12

int main(void) {
    sm_Mass* rim[RIM];
    sm_Body* body;
    sm_Zone* ground;
    const float slope[] = {0, 500, 800, 440, 800, 600, 0, 600};
    int k, step;

    if (sm_AbiVersion() != SM_ABI_VERSION) {
        fprintf(stderr, "library ABI %d, header %d\n", sm_AbiVersion(), SM_ABI_VERSION);
        return 1;
    }
    sm_HostStart(SM_HOST_BACKEND_HEADLESS);
    sm_LibraryStart();
    sm_PhysicsCreate(800, 600, 0.1f, 0, 2);
    ground = sm_ZoneCreate(slope, 8, SM_ZONE_FILL, 0.5f, 2, 4);

    /* The rim, and constraints to the next mass and to the one a third around. */
    for (k = 0; k < RIM; ++k) {
        const double a = 2 * 3.14159265358979323846 * k / RIM;
        rim[k] =
            sm_MassCreate((float)(400 + 40 * cos(a)), (float)(150 + 40 * sin(a)), 1, 6, 0.5f, 1);
    }
    body = sm_BodyCreate();
    for (k = 0; k < RIM; ++k) {
        sm_Constraint* c = sm_ConstraintCreate(rim[k], rim[(k + 1) % RIM], -1, 0.5f);
        sm_Constraint* d = sm_ConstraintCreate(rim[k], rim[(k + 4) % RIM], -1, 0.5f);
        sm_ConstraintAssign(c, body);
        sm_ConstraintAssign(d, body);
        sm_ConstraintRelease(c); /* the body keeps them */
        sm_ConstraintRelease(d);
    }

    for (step = 1; step <= 400; ++step) {
        sm_PhysicsUpdate();
        if (step % 40 == 0) {
            double cx = 0, cy = 0;
            for (k = 0; k < RIM; ++k) {
                cx += sm_MassGetX(rim[k]);
                cy += sm_MassGetY(rim[k]);
            }
            printf("step %d centre %.17g %.17g\n", step, cx / RIM, cy / RIM);
        }
    }
    for (k = 0; k < RIM; ++k)
        printf("mass %d %.9g %.9g\n", k, sm_MassGetX(rim[k]), sm_MassGetY(rim[k]));

    for (k = 0; k < RIM; ++k) sm_MassRelease(rim[k]);
    sm_BodyRelease(body);
    sm_ZoneRelease(ground);
    sm_PhysicsFree();
    return 0;
}
