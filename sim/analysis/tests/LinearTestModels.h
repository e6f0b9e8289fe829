#pragma once

#include <string>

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

// A block of mass Mass on a vertical slide started 0.1 up, a spring of
// stiffness k and a damper of coefficient c to the ground, gravity down:
// Constants defines k and c (and what they take), Extra adds elements.
inline std::string SlideOscillatorModel(const std::string& Constants, const std::string& Mass,
                                        const std::string& Extra = "") {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
         "with const;\n" +
         Constants +
         "  with egravity; gravityz=-1; \n"
         "with body1; name=\"block\"; \n  m=" +
         Mass +
         "; ixx=0.01; iyy=0.01; izz=0.01; \n"
         "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\"; \n"
         "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n  coord0= 1.E-1; \n"
         "with lfrc1; name=\"spring\"; type=elast; bd1=\"Base0\"; bd2=\"block\"; \n"
         "  c11=k; c22=k; c33=k; c44=1; c55=1; c66=1; \n"
         "with lfrc2; name=\"damper\"; type=diss; bd1=\"Base0\"; bd2=\"block\"; \n"
         "  c11=c; c22=c; c33=c; c44=1; c55=1; c66=1; \n" +
         Extra + "with end;\n";
}
