#pragma once

// Models the tests of the linear analysis and of its windows share.

// A double pendulum of point masses 1 on hinges about y, each mass a length
// l = 0.8 below its hinge; started away from the bottom (0.3 and -0.2).
inline constexpr const char* DoublePendulumModel =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "with const;\n  cnst=(l, 0.8);\n  with egravity; gravityz=-1; \n"
    "with body1; name=\"upper\"; \n  m=1; ixx=0; iyy=0; izz=0; \n"
    "with body2; name=\"lower\"; \n  m=1; ixx=0; iyy=0; izz=0; \n"
    "with joint1; name=\"hinge1\"; type=rotat; bd1=\"Base0\"; bd2=\"upper\"; \n"
    "  with jnt1dof; \n  ro2z=l; \n  e1y= 1.; e2y= 1.; \n  coord0= 3.E-1; \n"
    "with joint2; name=\"hinge2\"; type=rotat; bd1=\"upper\"; bd2=\"lower\"; \n"
    "  with jnt1dof; \n  ro2z=l; \n  e1y= 1.; e2y= 1.; \n  coord0=-2.E-1; \n"
    "with end;\n";
