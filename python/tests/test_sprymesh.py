"""The sprymesh module: the exact step against the C++ library, files, events,
arrays in and out, object lifetimes, and bad input raising."""
import math
import os
import subprocess

import numpy as np
import pytest

import sprymesh


def ring_drop_lines():
    """The scene of examples/c/ring_drop.c, printed as that program prints it."""
    w = sprymesh.World(800, 600, gravity=(0, 0.1), iterations=2)
    slope = np.array([[0, 500], [800, 440], [800, 600], [0, 600]], dtype=np.float32)
    ground = sprymesh.Zone(slope, style=sprymesh.FILL, friction=0.5, group=2, qt_level=4)
    rim = []
    for k in range(12):
        a = 2 * math.pi * k / 12
        rim.append(sprymesh.Mass(400 + 40 * math.cos(a), 150 + 40 * math.sin(a), mass=1,
                                 radius=6, friction=0.5, group=1))
    body = sprymesh.Body()
    for k in range(12):
        body.assign(sprymesh.Constraint(rim[k], rim[(k + 1) % 12], rest_length=-1, stiffness=0.5))
        body.assign(sprymesh.Constraint(rim[k], rim[(k + 4) % 12], rest_length=-1, stiffness=0.5))
    lines = []
    for step in range(1, 401):
        w.step()
        if step % 40 == 0:
            cx = sum(m.x for m in rim) / 12
            cy = sum(m.y for m in rim) / 12
            lines.append("step %d centre %.17g %.17g" % (step, cx, cy))
    lines += ["mass %d %.9g %.9g" % (k, m.x, m.y) for k, m in enumerate(rim)]
    assert ground.active
    return lines


@pytest.fixture
def world():
    w = sprymesh.World(800, 600, gravity=(0, 0.1), iterations=2)
    yield w


def pair(x=100.0, y=100.0, group=1):
    """Two masses 40 apart held by a constraint in a body (which puts them into the world)."""
    a, b = sprymesh.Mass(x, y, group=group), sprymesh.Mass(x + 40, y, group=group)
    body = sprymesh.Body()
    body.assign(sprymesh.Constraint(a, b))
    return a, b, body


def test_the_exact_step_gives_the_bits_of_the_cpp_library():
    reference = os.environ.get("SPRYMESH_RING_REFERENCE")
    if not reference:
        pytest.skip("SPRYMESH_RING_REFERENCE names the C++ program (set by CTest)")
    expected = subprocess.run([reference], check=True, capture_output=True, text=True).stdout
    lines = ring_drop_lines()
    assert lines == expected.splitlines()


def test_a_ring_falls_and_rests_on_the_zone():
    lines = ring_drop_lines()
    last = [float(v) for v in lines[9].split()[3:]]
    assert 400 < last[1] < 560, "the ring lies on the slope, above the floor"


def test_arrays_in_and_out(world):
    a, b, body = pair()
    pos = world.positions()
    assert pos.dtype == np.float32 and pos.shape == (2, 2)
    np.testing.assert_array_equal(pos, [[100, 100], [140, 100]])
    world.set_velocities(np.array([[1, 0], [0, 2]], dtype=np.float32))
    assert a.velocity == (1, 0) and b.velocity == (0, 2)
    np.testing.assert_array_equal(world.velocities(), [[1, 0], [0, 2]])
    world.set_positions(np.array([[10, 20], [50, 20]]))  # any numbers, made float32
    assert (a.x, a.y, b.x) == (10, 20, 50)
    assert a.velocity == (0, 0), "set_positions leaves the masses at rest"
    world.step(3)
    np.testing.assert_array_equal(world.positions()[:, 1], [a.y, b.y])
    with pytest.raises(ValueError, match="shape"):
        world.set_positions(np.zeros((3, 2)))
    with pytest.raises(ValueError):
        world.set_velocities(np.zeros(4))


def test_events_after_a_step(world):
    a, b, body = pair(y=590)
    floor = sprymesh.Zone(np.array([[0, 300], [800, 300], [800, 320], [0, 320]]), group=2)
    c, d, body2 = pair(y=290, x=300)
    world.step(20)  # both pairs rest: one on the box's floor, one on the zone
    events = list(world.events())
    kinds = {e.kind for e in events}
    assert sprymesh.MASS_BOUNDS in kinds and sprymesh.MASS_ZONE in kinds
    for e in events:
        if e.kind == sprymesh.MASS_BOUNDS:
            assert e.other is None and e.mass in (a, b)
        if e.kind == sprymesh.MASS_ZONE:
            assert e.other.name == floor.name and e.mass.x >= 300
    assert list(world.events()) == [], "the queue was emptied"


def test_body_file_round_trip(world, tmp_path):
    wheel = sprymesh.AdvBody()
    for k in range(6):
        a = math.radians(60 * k)
        wheel.mass_add(300 + 20 * math.cos(a), 100 + 20 * math.sin(a), radius=4, group=7)
    wheel.con_add_all(stiffness=0.8)
    wheel.masses[2].name = "third"
    path = str(tmp_path / "wheel.smb")
    wheel.save(path)
    copy = sprymesh.AdvBody.load(path)
    assert copy.mass_count == wheel.mass_count and copy.constraint_count == wheel.constraint_count
    assert [(m.x, m.y) for m in copy.masses] == [(m.x, m.y) for m in wheel.masses]
    assert copy.masses[2].name == "third"
    assert copy.constraint(0).stiffness == pytest.approx(0.8)
    assert all(m.active for m in copy.masses), "loaded active"
    with pytest.raises(OSError, match="missing.smb"):
        sprymesh.AdvBody.load(str(tmp_path / "missing.smb"))
    with pytest.raises(OSError):
        wheel.save(str(tmp_path / "no" / "such" / "folder.smb"))


def test_zone_file_and_vertices(world, tmp_path):
    tri = np.array([[0, 0], [100, 0], [50, 80]], dtype=np.float32)
    zone = sprymesh.Zone(tri, style=sprymesh.LOOP, friction=0.25)
    np.testing.assert_array_equal(zone.vertices, tri)
    zone.save(str(tmp_path / "tri.smz"))
    back = sprymesh.Zone.load(str(tmp_path / "tri.smz"))
    np.testing.assert_array_equal(back.vertices, tri)
    assert back.style == sprymesh.LOOP and back.friction == 0.25
    (tmp_path / "cut.smz").write_bytes((tmp_path / "tri.smz").read_bytes()[:20])
    with pytest.raises(OSError):
        sprymesh.Zone.load(str(tmp_path / "cut.smz"))


def test_objects_live_while_python_or_the_world_holds_them(world):
    def make():
        a, b, body = pair()
        return body  # the masses and the constraint are held by the body alone

    body = make()
    world.step(10)
    assert world.mass_count == 2 and len(body.constraints) == 1
    c = body.constraints[0]
    assert c.a.y > 100, "the masses fell"
    body.clear()
    assert world.mass_count == 0 and not c.active


def test_settings_as_properties(world):
    world.iterations = 5
    world.gravity = (0.5, 0.25)
    world.solver = sprymesh.SOLVER_BATCHED
    world.threads = 2
    assert (world.iterations, world.gravity, world.solver, world.threads) == (
        5, (0.5, 0.25), sprymesh.SOLVER_BATCHED, 2)
    assert world.bounds == (0, 0, 800, 600)


def test_sleep_and_continuous_switches(world):
    assert not world.sleep and not world.continuous
    a, b, body = pair(y=590)  # on the floor, at rest
    world.sleep, world.sleep_steps = True, 5
    for _ in range(40):
        world.step()
    assert a.asleep and b.asleep and world.awake_mass_count == 0
    a.wake()
    assert not a.asleep and not b.asleep and world.awake_mass_count == 2
    with pytest.raises(ValueError, match="sleep_steps"):
        world.sleep_steps = 0
    world.continuous = True
    assert world.continuous


def test_step_profile(world):
    a, b, body = pair()
    assert not world.profiling and world.step_profile()["total"] == 0
    world.profiling = True
    world.step()
    p = world.step_profile()
    assert p["total"] > 0 and p["pairs"] == 0  # the exact step finds its pairs as it goes
    assert sum(v for k, v in p.items() if k != "total") == pytest.approx(p["total"], rel=1e-3)


def test_ray_cast_and_point_query(world):
    a, b, body = pair(200, 100, group=1)
    hit = world.ray_cast(0, 100, 400, 100)
    assert hit.mass is a and hit.zone is None and hit.edge == -1
    assert hit.point == pytest.approx((195, 100)) and hit.normal == pytest.approx((-1, 0))
    assert hit.fraction == pytest.approx(195 / 400)
    assert world.ray_cast(0, 100, 400, 100, group=1) is None  # the pair's own group
    assert world.ray_cast(0, 300, 400, 300) is None
    assert world.ray_cast(0, 90, 400, 90, radius=6).mass is a  # a thick ray grazes it

    near = world.query_point(240, 130)
    assert near.mass is b and near.distance == pytest.approx(25)
    assert world.query_point(240, 130, max_distance=10) is None
    assert {h.mass for h in world.query_box(150, 50, 300, 150)} == {a, b}
    assert world.query_box(150, 50, 300, 150, group=1) == []


def test_damping_break_stress_and_gas(world):
    a, b, body = pair()
    c = body.constraints[0]
    c.damping = 0.25
    assert c.damping == 0.25
    c.break_stress = 1.2
    a.x -= 20  # stretched to 60 / 40: past the limit
    world.step()
    breaks = [e for e in world.events() if e.kind == sprymesh.CON_BREAK]
    assert len(breaks) == 1 and breaks[0].constraint is c and not c.active

    gas = sprymesh.AdvBody()
    for x, y in [(500, 300), (540, 300), (540, 340), (500, 340)]:
        gas.mass_add(x, y, radius=2)
    gas.hull = [0, 1, 2, 3]
    assert gas.hull == [0, 1, 2, 3] and gas.hull_area == pytest.approx(1600)
    gas.pressure = 2
    assert gas.pressure == 2
    with pytest.raises(ValueError):
        gas.hull = [0, 1]
    for slots in ([0, 1, 999], [-1, 2, 3]):
        with pytest.raises(ValueError, match="holds no mass"):
            gas.hull = slots
        assert gas.hull == [0, 1, 2, 3]
    gas.hull = []
    assert gas.hull == [] and gas.hull_area == 0


def test_a_replaced_or_freed_world_raises():
    old = sprymesh.World(100, 100)
    new = sprymesh.World(200, 200)
    with pytest.raises(RuntimeError, match="replaced"):
        old.step()
    with pytest.raises(RuntimeError):
        old.positions()
    new.free()
    with pytest.raises(RuntimeError):
        new.iterations = 3


@pytest.mark.parametrize("bad", [
    lambda: sprymesh.Zone(np.array([[0, 0]])),
    lambda: sprymesh.Zone(np.zeros((4, 3))),
    lambda: sprymesh.World(0, 600),
    lambda: sprymesh.World(800, 600).step(-1),
    lambda: setattr(sprymesh.World(800, 600), "solver", 7),
    lambda: setattr(sprymesh.World(800, 600), "threads", 0),
    lambda: sprymesh.Constraint(sprymesh.Mass(0, 0), None),
    lambda: sprymesh.AdvBody().con_add(0, 1),
])
def test_bad_input_raises_value_error(world, bad):
    with pytest.raises(ValueError):
        bad()


@pytest.mark.parametrize("bad, argument", [
    (lambda m: sprymesh.Mass(0, 0, radius=-1), "radius"),
    (lambda m: sprymesh.Mass(0, 0, mass=0), "mass"),
    (lambda m: sprymesh.Mass(math.nan, 0), "x"),
    (lambda m: setattr(m, "mass", -2), "mass"),
    (lambda m: setattr(m, "radius", math.inf), "radius"),
    (lambda m: sprymesh.Constraint(m, m), "a and b"),
    (lambda m: sprymesh.World(800, 600, iterations=0), "iterations"),
    (lambda m: setattr(sprymesh.World(800, 600), "iterations", -1), "iterations"),
    (lambda m: sprymesh.Zone(np.array([[0, 0], [10, 0]])), "vertices"),
    (lambda m: sprymesh.Zone(np.array([[0, 0], [10, 0], [5, math.nan]])), "vertices"),
    (lambda m: sprymesh.Zone(np.array([[0, 0], [10, 0], [5, 5]]), style=9), "style"),
    (lambda m: sprymesh.AdvBody().mass_add(0, 0, mass=0), "mass"),
])
def test_values_the_library_cannot_simulate_raise_naming_the_argument(world, bad, argument):
    m = sprymesh.Mass(10, 10)
    with pytest.raises(ValueError, match=argument):
        bad(m)
    assert m.mass == 1 and m.radius == 5, "nothing changed"


def test_a_line_zone_of_two_points_is_a_zone(world):
    assert sprymesh.Zone(np.array([[0, 0], [10, 0]]), style=sprymesh.LINE).style == sprymesh.LINE


def test_freeing_twice_and_making_after_free_raise_runtime_error(world):
    a, b, body = pair()
    c = body.constraints[0]
    body.free(c)
    with pytest.raises(RuntimeError, match="not in this body"):
        body.free(c)
    world.free()
    for make in (lambda: sprymesh.Mass(0, 0), lambda: sprymesh.Constraint(a, b),
                 lambda: sprymesh.AdvBody(), lambda: body.assign(c),
                 lambda: sprymesh.Zone(np.array([[0, 0], [10, 0], [5, 5]]))):
        with pytest.raises(RuntimeError, match="World"):
            make()


def test_failed_loads_say_why(world, tmp_path):
    body = sprymesh.AdvBody()
    body.mass_add(0, 0)
    body.mass_add(10, 0)
    body.con_add(0, 1)
    body.save(str(tmp_path / "good.smb"))
    zone = sprymesh.Zone(np.array([[0, 0], [10, 0], [5, 5]]))
    zone.save(str(tmp_path / "good.smz"))
    (tmp_path / "text.smb").write_text("hello, world\n")
    (tmp_path / "cut.smb").write_bytes((tmp_path / "good.smb").read_bytes()[:30])
    (tmp_path / "cut.smz").write_bytes((tmp_path / "good.smz").read_bytes()[:20])
    for load, name, error, reason in [
        (sprymesh.AdvBody.load, "nope.smb", FileNotFoundError, "no such file"),
        (sprymesh.AdvBody.load, "text.smb", sprymesh.FileFormatError, "not a body file"),
        (sprymesh.AdvBody.load, "cut.smb", sprymesh.FileFormatError, "cut short at byte"),
        (sprymesh.Zone.load, "nope.smz", FileNotFoundError, "no such file"),
        (sprymesh.Zone.load, "text.smb", sprymesh.FileFormatError, "not a zone file"),
        (sprymesh.Zone.load, "cut.smz", sprymesh.FileFormatError, "cut short at byte"),
        (sprymesh.AdvBody.load, ".", OSError, "not a regular file"),
    ]:
        path = name if name == "." else str(tmp_path / name)
        with pytest.raises(error, match=reason) as caught:
            load(path)
        assert path in str(caught.value)
    assert issubclass(sprymesh.FileFormatError, OSError)
    assert issubclass(sprymesh.FileFormatError, ValueError)


def test_constants_are_int_enums(world):
    assert sprymesh.FILL is sprymesh.ZoneStyle.FILL and sprymesh.FILL == 2
    assert sprymesh.SOLVER_BATCHED is sprymesh.Solver.BATCHED
    assert sprymesh.CON_BREAK is sprymesh.EventKind.CON_BREAK
    zone = sprymesh.Zone(np.array([[0, 500], [800, 500], [800, 600], [0, 600]]), style=2)
    assert zone.style is sprymesh.ZoneStyle.FILL
    world.solver = 1
    assert world.solver is sprymesh.Solver.BATCHED
    a, b, body = pair(y=480)
    world.step(20)
    assert {type(e.kind) for e in world.events()} == {sprymesh.EventKind}
    world.profiling = True
    world.step()
    assert world.phase_time(sprymesh.Phase.TOTAL) == world.step_profile()["total"] > 0


def test_ray_cast_all_nearest_first(world):
    a, b, body = pair(200, 100, group=1)
    hits = world.ray_cast_all(400, 100, 0, 100)
    assert [h.mass for h in hits] == [b, a]
    assert hits[0].fraction < hits[1].fraction
    assert [h.mass for h in world.ray_cast_all(0, 100, 400, 100, group=1)] == []
    assert world.ray_cast_all(0, 300, 400, 300) == []


def test_rigs_and_images(world):
    pixels = np.zeros((2, 3, 4), dtype=np.uint8)
    pixels[..., 0] = 255
    image = sprymesh.Image(pixels)
    assert (image.width, image.height) == (3, 2)
    wheel = sprymesh.AdvBody()
    wheel.mass_add(0, 0)
    wheel.mass_add(10, 0)
    wheel.con_add(0, 1)
    assert (wheel.mass_count, len(wheel.masses), wheel.constraint_count) == (2, 2, 1)
    assert wheel.image_add(image) == 0 and wheel.image(0) is image and wheel.image_count == 1
    assert wheel.rig_add(0, 1, con=0, angle=5) == 0
    rig = wheel.rig(0)
    assert rig.angle == 5 and rig.mass is wheel.mass(1) and rig.constraint is wheel.constraint(0)
    assert rig.body is wheel and rig.index == 0 and wheel.rigs == [rig] and wheel.rig_count == 1
    rig.color = (300, 20, 10)
    rig.scale = (2, 3)
    rig.alpha = 2
    assert rig.color == (255, 20, 10) and rig.scale == (2, 3) and rig.alpha == 1
    with pytest.raises(ValueError, match="slot"):
        wheel.rig_add(4, 1)
    loose = sprymesh.Rig(image, wheel.mass(0))
    assert loose.constraint is None and loose.body is None
    with pytest.raises(ValueError):
        sprymesh.Image(np.zeros((2, 2), dtype=np.uint8))


def test_a_hook_sees_and_drops_events(world):
    a, b, body = pair(y=590)
    seen = []

    def no_bounds(event):
        seen.append(event.kind)
        return event.kind != sprymesh.MASS_BOUNDS

    hook = sprymesh.add_hook(no_bounds)
    try:
        world.step(20)  # the pair falls onto the box's floor
        assert sprymesh.MASS_BOUNDS in seen
        assert all(e.kind != sprymesh.MASS_BOUNDS for e in world.events())
    finally:
        sprymesh.remove_hook(hook)
    world.step()
    assert any(e.kind == sprymesh.MASS_BOUNDS for e in world.events())
    with pytest.raises(ValueError):
        sprymesh.remove_hook(hook)


def test_an_exception_in_a_hook_is_raised_by_the_step(world):
    a, b, body = pair(y=590)

    def broken(event):
        raise KeyError("from the hook")

    hook = sprymesh.add_hook(broken)
    try:
        with pytest.raises(KeyError, match="from the hook"):
            world.step(20)
    finally:
        sprymesh.remove_hook(hook)
    world.step()  # nothing left behind
    assert world.mass_count == 2


def test_version():
    major, minor, patch = sprymesh.__version__.split(".")
    assert os.environ.get("SPRYMESH_VERSION", sprymesh.__version__) == sprymesh.__version__
    assert int(major) >= 0 and int(minor) >= 0 and int(patch) >= 0
