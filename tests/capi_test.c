/* The C interface from a C program that links libsprymesh_c alone: a few functions of
 * each family, handles and their references, strings, out-parameters, callbacks,
 * memory buffers, NULL handles and the error message. */
#include <math.h>
#include <sprymesh_c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;
#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

static int countMass(sm_Mass* mass, void* user) {
    *(int*)user += sm_MassIsActive(mass);
    return 0;
}
static int responses = 0;
static int respond(sm_Zone* zone, sm_Mass* mass, float nx, float ny, float depth, void* user) {
    (void)nx;
    (void)ny;
    (void)depth;
    CHECK(zone && mass && user == &responses);
    ++responses;
    return 0;
}
static int hooked = 0;
static int dropBounds(sm_ColEvent* event, void* user) {
    (void)user;
    ++hooked;
    return sm_ColEventGetID(event) != SM_MASS_BOUNDS;
}

static void versions(void) {
    CHECK(sm_AbiVersion() == SM_ABI_VERSION);
    CHECK(strcmp(sm_Version(), SM_VERSION) == 0);
}

static void worldAndMasses(void) {
    float x1 = -1, y1 = -1, x2 = -1;
    char name[8];
    int active = 0;
    sm_Mass *a, *b, *copy;
    sm_Constraint* c;
    sm_Body* body;

    CHECK(sm_PhysicsCreate(800, 600, 0.1f, 0, 2) == 1);
    CHECK(sm_PhysicsGetBounds(&x1, &y1, &x2, NULL) == 0);
    CHECK(x1 == 0 && y1 == 0 && x2 == 800);
    CHECK(sm_PhysicsSetIterations(4) == 0);

    a = sm_MassCreate(100, 100, 1, 5, 0.5f, 1);
    b = sm_MassCreate(140, 100, 1, 5, 0.5f, 1);
    CHECK(sm_MassSetFriction(a, 2) == 0);
    CHECK(sm_MassGetFriction(a) == 1);
    CHECK(sm_MassSetName(a, "a long name") == 0);
    CHECK(sm_MassGetName(a, name, sizeof name) == strlen("a long name"));
    CHECK(strcmp(name, "a long ") == 0); /* cut and terminated */
    CHECK(sm_MassGetName(a, NULL, 0) == 11);
    CHECK(sm_MassSetName(a, NULL) == 0 && sm_MassGetName(a, name, sizeof name) == 0);

    c = sm_ConstraintCreate(a, b, -1, 1);
    CHECK(sm_ConstraintGetLength(c) == 40);
    body = sm_BodyCreate();
    CHECK(sm_ConstraintAssign(c, body) == 0);
    CHECK(sm_MassIsActive(a) == 1 && sm_MassCountActive() == 2);
    {
        sm_Constraint* list[4] = {NULL};
        CHECK(sm_BodyGetConstraints(body, list, 4) == 1);
        CHECK(sm_SameObject(list[0], c));
        sm_ConstraintRelease(list[0]);
    }
    CHECK(sm_MassApplyToActive(countMass, &active) == 0 && active == 2);
    {
        sm_Mass* first = sm_ConstraintGetMass1(c);
        CHECK(sm_SameObject(first, a) && first != a); /* a new handle on the same mass */
        sm_MassRelease(first);
    }
    copy = sm_MassCopy(a);
    CHECK(copy && !sm_SameObject(copy, a) && sm_MassGetX(copy) == 100);
    sm_MassRelease(copy);

    /* A released handle leaves the object to whoever else holds it. */
    sm_MassRelease(b);
    sm_ConstraintRelease(c);
    /* The step's phases, timed while asked. */
    CHECK(sm_PhysicsSetProfiling(1) == 0 && sm_PhysicsGetProfiling() == 1);
    sm_PhysicsUpdate();
    CHECK(sm_PhysicsGetPhaseTime(SM_PHASE_TOTAL) > 0);
    CHECK(sm_PhysicsGetPhaseTime(SM_PHASE_PAIRS) == 0); /* the exact step has none */
    sm_PhysicsSetProfiling(0);
    CHECK(sm_MassCountActive() == 2);
    CHECK(sm_BodyClear(body) == 0 && sm_MassCountActive() == 0);
    sm_BodyRelease(body);
    sm_MassRelease(a);
}

static void zonesAndEvents(void) {
    const float box[] = {0, 500, 800, 500, 800, 600, 0, 600};
    float area[16];
    sm_Zone* zone;
    sm_Mass *m, *m2;
    sm_Body* body;
    sm_Constraint* c;
    sm_ColEvent* e;
    int step, zoneEvents = 0, hook;

    sm_PhysicsCreate(800, 600, 0.1f, 0, 2);
    zone = sm_ZoneCreate(box, 8, SM_ZONE_FILL, 0.5f, 2, 3);
    CHECK(zone != NULL && sm_ZoneVertCount(zone) == 4);
    CHECK(sm_ZoneGetArea(zone, area, 16) == 8 && area[3] == 500);
    CHECK(sm_ZoneCreate(box, 3, SM_ZONE_FILL, 0, 2, 3) == NULL); /* too few values */
    CHECK(sm_ZoneOverrideCollision(zone, respond, &responses) == 0);

    m = sm_MassCreate(400, 480, 1, 5, 0, 1);
    body = sm_BodyCreate();
    m2 = sm_MassCreate(420, 480, 1, 5, 0, 1);
    c = sm_ConstraintCreate(m, m2, -1, 1);
    sm_ConstraintAssign(c, body);
    for (step = 0; step < 60; ++step) sm_PhysicsUpdate();
    CHECK(responses > 0);
    while ((e = sm_ColEventPoll()) != NULL) {
        sm_Zone* other = sm_ColEventGetZone(e);
        zoneEvents += sm_ColEventGetID(e) == SM_MASS_ZONE && sm_SameObject(other, zone);
        sm_ZoneRelease(other);
        sm_ColEventRelease(e);
    }
    CHECK(zoneEvents > 0);

    /* A hook that drops the box's events. */
    sm_MassSetVelocity(m, 0, 50);
    hook = sm_ColEventAddHook(dropBounds, NULL);
    CHECK(hook >= 0);
    sm_ZoneDeActivate(zone);
    for (step = 0; step < 20; ++step) sm_PhysicsUpdate();
    CHECK(hooked > 0);
    while ((e = sm_ColEventPoll()) != NULL) {
        CHECK(sm_ColEventGetID(e) != SM_MASS_BOUNDS);
        sm_ColEventRelease(e);
    }
    sm_ColEventRemoveHook(hook);

    {
        void* data = NULL;
        size_t size = 0;
        sm_Zone* back;
        CHECK(sm_ZoneSaveMemory(zone, &data, &size) == 0 && size > 0);
        back = sm_ZoneLoadMemory(data, size, 0);
        CHECK(back && sm_ZoneVertCount(back) == 4 && sm_ZoneGetStyle(back) == SM_ZONE_FILL);
        CHECK(sm_ZoneLoadMemory(data, size / 2, 0) == NULL && sm_LastError()[0] != 0);
        sm_BufferRelease(data);
        sm_ZoneRelease(back);
    }
    sm_BodyClear(body);
    sm_BodyRelease(body);
    sm_ConstraintRelease(c);
    sm_MassRelease(m);
    sm_MassRelease(m2);
    sm_ZoneRelease(zone);
}

static float keepAll(const sm_QueryHit* hit, void* user) {
    ++*(int*)user;
    CHECK(hit->mass != NULL && hit->zone == NULL);
    return 1;
}

static int countBox(const sm_QueryHit* hit, void* user) {
    *(int*)user += hit->mass != NULL;
    return 1;
}

static void queriesAndGas(void) {
    const int square[] = {0, 1, 2, 3};
    int hull[8], k, step, breaks = 0, rayHits = 0, boxHits = 0;
    sm_QueryHit hit;
    sm_Mass *a, *b;
    sm_Constraint *c, *broken;
    sm_Body* body;
    sm_AdvBody* gas;
    sm_ColEvent* e;

    sm_PhysicsCreate(800, 600, 0, 0, 2);
    a = sm_MassCreate(200, 100, 1, 10, 0, 1);
    b = sm_MassCreate(230, 100, 1, 5, 0, 2);
    body = sm_BodyCreate();
    c = sm_ConstraintCreate(a, b, -1, 1);
    sm_ConstraintAssign(c, body);

    /* A ray along y = 100 meets a's circle at x = 190, facing back along the ray. */
    CHECK(sm_PhysicsRayCast(0, 100, 400, 100, 0, 0, &hit) == 1);
    CHECK(sm_SameObject(hit.mass, a) && hit.zone == NULL && hit.edge == -1);
    CHECK(fabsf(hit.x - 190) < 1e-3f && fabsf(hit.nx + 1) < 1e-3f);
    CHECK(fabsf(hit.fraction - 190.0f / 400) < 1e-5f);
    sm_MassRelease(hit.mass);
    /* Group 1 skips a: b is next. */
    CHECK(sm_PhysicsRayCast(0, 100, 400, 100, 0, 1, &hit) == 1 && sm_SameObject(hit.mass, b));
    sm_MassRelease(hit.mass);
    CHECK(sm_PhysicsRayCast(0, 300, 400, 300, 0, 0, &hit) == 0 && hit.mass == NULL);
    CHECK(sm_PhysicsRayCast(0, 100, 400, 100, 0, 0, NULL) == 1);
    CHECK(sm_PhysicsRayCastAll(0, 100, 400, 100, 0, 0, keepAll, &rayHits) == 2 && rayHits == 2);

    /* The nearest surface to (200, 130) is a's, 20 away. */
    CHECK(sm_PhysicsQueryPoint(200, 130, 100, 0, &hit) == 1 && sm_SameObject(hit.mass, a));
    CHECK(fabsf(hit.distance - 20) < 1e-3f && fabsf(hit.ny - 1) < 1e-3f);
    sm_MassRelease(hit.mass);
    CHECK(sm_PhysicsQueryPoint(200, 130, 10, 0, &hit) == 0);

    CHECK(sm_ConstraintSetDamping(c, 0.25f) == 0 && sm_ConstraintGetDamping(c) == 0.25f);

    /* A stress limit it is already past breaks it on the next step. */
    sm_MassPosition(b, 260, 100);
    CHECK(sm_ConstraintSetBreakStress(c, 1.2f) == 0 && sm_ConstraintGetBreakStress(c) == 1.2f);
    sm_ColEventFlush();
    sm_PhysicsUpdate();
    while ((e = sm_ColEventPoll()) != NULL) {
        if (sm_ColEventGetID(e) == SM_CON_BREAK) {
            broken = sm_ColEventGetConstraint(e);
            breaks += sm_SameObject(broken, c);
            sm_ConstraintRelease(broken);
        }
        sm_ColEventRelease(e);
    }
    CHECK(breaks == 1 && sm_ConstraintIsActive(c) == 0);

    /* A square of gas: its outline, area and pressure. */
    gas = sm_AdvBodyCreate();
    for (k = 0; k < 4; ++k)
        sm_AdvBodyMassAdd(gas, 500.0f + 40 * (k == 1 || k == 2), 300.0f + 40 * (k >= 2), 1, 2, 0,
                          3);
    CHECK(sm_AdvBodySetHull(gas, square, 2) == 0 && sm_AdvBodyGetHull(gas, NULL, 0) == 0);
    CHECK(sm_AdvBodySetHull(gas, square, 4) == 1);
    {
        /* A slot that holds no mass refuses the whole outline, with a reason. */
        const int missing[3] = {0, 1, 999};
        CHECK(sm_AdvBodySetHull(gas, missing, 3) == -1 && strstr(sm_LastError(), "SetHull"));
        CHECK(sm_AdvBodyGetHull(gas, NULL, 0) == 4);
    }
    CHECK(sm_AdvBodyGetHull(gas, hull, 2) == 4 && hull[0] == 0 && hull[1] == 1);
    CHECK(sm_AdvBodyGetHull(gas, hull, 8) == 4 && hull[3] == 3);
    CHECK(fabsf(sm_AdvBodyGetHullArea(gas) - 1600) < 1e-2f);
    CHECK(sm_AdvBodySetPressure(gas, 2) == 0 && sm_AdvBodyGetPressure(gas) == 2);
    for (k = 0; k < 4; ++k) sm_AdvBodyConAdd(gas, k, (k + 1) % 4, -1, 0.1f); /* soft edges */
    CHECK(sm_AdvBodyActivate(gas) == 0);
    for (step = 0; step < 10; ++step) sm_PhysicsUpdate();
    CHECK(sm_AdvBodyGetHullArea(gas) > 1600); /* the gas pushes out */
    CHECK(sm_PhysicsQueryBox(400, 200, 700, 500, 0, countBox, &boxHits) == 4 && boxHits == 4);

    sm_AdvBodyFree(gas);
    sm_AdvBodyRelease(gas);
    sm_BodyClear(body);
    sm_BodyRelease(body);
    sm_ConstraintRelease(c);
    sm_MassRelease(a);
    sm_MassRelease(b);
}

static void advancedBodies(void) {
    const unsigned char pixel[4] = {255, 0, 0, 255};
    sm_AdvBody *wheel, *loaded;
    sm_Image* image;
    int k, r = 0, g = 0, b = 0;
    void* data = NULL;
    size_t size = 0;

    sm_PhysicsCreate(800, 600, 0.1f, 0, 2);
    wheel = sm_AdvBodyCreate();
    for (k = 0; k < 4; ++k)
        CHECK(sm_AdvBodyMassAdd(wheel, 300.0f + 10 * k, 100, 1, 4, 0.5f, 7) == k);
    CHECK(sm_AdvBodyConAddAll(wheel, 1) == 0 && sm_AdvBodyConMaxIndex(wheel) == 5);
    CHECK(sm_AdvBodyConAdd(wheel, 1, 1, -1, 1) == -1);
    CHECK(strstr(sm_LastError(), "sm_AdvBodyConAdd") != NULL);
    image = sm_ImageCreate(1, 1, pixel);
    CHECK(image && sm_ImageGetWidth(image) == 1);
    CHECK(sm_AdvBodyImageAdd(wheel, image) == 0);
    CHECK(sm_AdvBodyRigAdd(wheel, 0, 1, 0, 5) == 0);
    CHECK(sm_AdvBodyRigSetColor(wheel, 0, 300, 20, 10) == 0);
    CHECK(sm_AdvBodyRigGetColor(wheel, 0, &r, &g, &b) == 0 && r == 255 && g == 20);
    {
        sm_Rig* rig = sm_AdvBodyRigGet(wheel, 0);
        sm_AdvBody* owner = sm_RigGetAdvBody(rig);
        sm_Image* drawn = sm_RigGetImage(rig);
        CHECK(sm_RigGetAngle(rig) == 5 && sm_SameObject(owner, wheel) &&
              sm_SameObject(drawn, image));
        CHECK(sm_RigSetAlpha(rig, 2) == 0 && sm_RigGetAlpha(rig) == 1);
        sm_ImageRelease(drawn);
        sm_AdvBodyRelease(owner);
        sm_RigRelease(rig);
    }
    CHECK(sm_AdvBodyActivate(wheel) == 0 && sm_MassCountActive() == 4);

    CHECK(sm_AdvBodySaveMemory(wheel, &data, &size) == 0 && size > 0);
    loaded = sm_AdvBodyLoadMemory(data, size, 1);
    CHECK(loaded && sm_AdvBodyConMaxIndex(loaded) == 5 && sm_AdvBodyRigExists(loaded, 0));
    CHECK(sm_AdvBodyCountAll() == 2);
    sm_BufferRelease(data);

    /* Files: a path that cannot be written or read fails with a message naming it. */
    CHECK(sm_AdvBodySave(wheel, "/nonexistent/folder/wheel.smb", 0, 1) == -1);
    CHECK(strstr(sm_LastError(), "/nonexistent/folder/wheel.smb") != NULL);
    CHECK(sm_AdvBodyLoad("/nonexistent/wheel.smb", 1) == NULL);
    CHECK(strstr(sm_LastError(), "sm_AdvBodyLoad") != NULL);
    CHECK(sm_AdvBodyGetX(wheel) == 300);
    CHECK(sm_LastError()[0] == 0); /* cleared by a call that succeeds */

    sm_AdvBodyFree(loaded);
    sm_AdvBodyRelease(loaded);
    sm_AdvBodyFree(wheel);
    sm_AdvBodyRelease(wheel);
    sm_ImageRelease(image);
}

static void nullHandles(void) {
    char buf[4] = "xyz";
    float x = 7;
    CHECK(sm_MassGetX(NULL) == 0);
    CHECK(strstr(sm_LastError(), "null handle") != NULL);
    CHECK(sm_MassSetFriction(NULL, 1) == 0);
    CHECK(sm_MassGetName(NULL, buf, sizeof buf) == 0 && buf[0] == 0);
    CHECK(sm_MassGetPosition(NULL, &x, NULL) == 0 && x == 7);
    CHECK(sm_MassCopy(NULL) == NULL);
    CHECK(sm_ConstraintAssign(NULL, NULL) == 0);
    CHECK(sm_AdvBodyMassAdd(NULL, 0, 0, 1, 1, 0, 1) == 0);
    CHECK(sm_AdvBodySave(NULL, "x.smb", 0, 1) == 0);
    CHECK(sm_ZoneGetArea(NULL, NULL, 0) == 0);
    CHECK(sm_RigGetMass(NULL) == NULL);
    CHECK(sm_ColEventGetForce(NULL) == 0);
    {
        sm_Mass* m = sm_MassCreate(1, 2, 1, 1, 0, 1);
        sm_Constraint* c = sm_ConstraintCreate(m, m, 1, 1);
        CHECK(sm_ConstraintAssign(c, NULL) == 0 && sm_MassIsActive(m) == 0);
        sm_ConstraintRelease(c);
        sm_MassRelease(m);
    }
    sm_MassRelease(NULL);
    sm_ZoneRelease(NULL);
    CHECK(sm_MassRetain(NULL) == NULL);
}

int main(void) {
    sm_HostStart(SM_HOST_BACKEND_HEADLESS);
    sm_LibraryStart();
    versions();
    worldAndMasses();
    zonesAndEvents();
    advancedBodies();
    queriesAndGas();
    nullHandles();
    sm_PhysicsFree();
    if (failures)
        fprintf(stderr, "%d failures\n", failures);
    else
        printf("ok\n");
    return failures ? 1 : 0;
}
