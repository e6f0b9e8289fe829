with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; 
with images;
  OBJECT;
    name="Torus";
   PARAMETRICAL;
    material=14540253,16777215,0,0,10,1;
    x=(0.5+0.15*cos(p2))*cos(p1);
    y=(0.5+0.15*cos(p2))*sin(p1);
    z=0.15*sin(p2);
    p1min=0; p1max=6.2832; np1=24;
    p2min=0; p2max=6.2832; np2=12;
end;
$ Bodies
with body1; name="Torus"; igrobj=1; 
  m=1; ixx=0.1; iyy=0.1; izz=0.1; 

with end;
