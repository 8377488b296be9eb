"""Soft rings rain into a box and settle into a pile; the pile's height is plotted
over time into docs/pile-height.png.

Run from the repository root with the module installed (make install PREFIX=/opt/sprymesh),
under Debian's interpreter, which has NumPy; the plot's file may be named:
    PYTHONPATH=/opt/sprymesh/lib/python3/dist-packages /usr/bin/python3 examples/python/pile_height.py
"""
import math
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np

import sprymesh

WIDTH, HEIGHT = 400, 600
RINGS, RIM, RADIUS = 24, 10, 14


def ring(cx, cy, body, group):
    """A ring of RIM masses held by its rim and by braces across it."""
    rim = [sprymesh.Mass(cx + RADIUS * math.cos(2 * math.pi * k / RIM),
                         cy + RADIUS * math.sin(2 * math.pi * k / RIM),
                         mass=1, radius=4, friction=0.6, group=group) for k in range(RIM)]
    for k in range(RIM):
        body.assign(sprymesh.Constraint(rim[k], rim[(k + 1) % RIM], stiffness=0.6))
        body.assign(sprymesh.Constraint(rim[k], rim[(k + RIM // 2) % RIM], stiffness=0.2))


def main(out="docs/pile-height.png"):
    world = sprymesh.World(WIDTH, HEIGHT, gravity=(0, 0.1), iterations=4)
    # A low mound in the middle of the floor, which the pile builds up over.
    sprymesh.Zone(np.array([[120, 600], [200, 570], [280, 600]]), friction=0.8, group=1)
    body = sprymesh.Body()
    steps, heights, spread = [], [], []
    for step in range(2400):
        if step % 60 == 0 and step // 60 < RINGS:
            k = step // 60
            ring(150 + (k * 37) % 100, 40, body, group=-1)
        world.step()
        if step % 10 == 0:
            # Every active mass at once, (N, 2); the pile is what has come to rest.
            pos, vel = world.positions(), world.velocities()
            # (A ring only just made is at rest too, up where it is dropped.)
            resting = pos[(np.hypot(vel[:, 0], vel[:, 1]) < 0.3) & (pos[:, 1] > 100)]
            steps.append(step)
            heights.append(HEIGHT - resting[:, 1].min() if len(resting) else 0)
            spread.append(np.ptp(resting[:, 0]) if len(resting) else 0)
    fig, ax = plt.subplots(figsize=(7, 3.5), dpi=100)
    ax.plot(steps, heights, label="pile height (highest resting mass above the floor)")
    ax.plot(steps, spread, label="pile width", linestyle="--")
    ax.set_xlabel("step")
    ax.set_ylabel("world units")
    ax.set_title(f"{RINGS} soft rings poured into a box (sprymesh {sprymesh.__version__})")
    ax.legend(loc="center right")
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(out)
    final = heights[-1]
    print(f"{world.mass_count} masses; final pile height {final:.1f}, width {spread[-1]:.1f}")
    return final


if __name__ == "__main__":
    main(*sys.argv[1:])
