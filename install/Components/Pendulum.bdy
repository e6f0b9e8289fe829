with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; 
with images;
  OBJECT;
    name="Pendulum";
   CYLINDER;
    material=14540253,16777215,0,0,10,1;
    h=1; r1=0.03; r2=0.03;
    npc=24; npl=2;
   ELLIPSOID;
    material=14540253,16777215,0,0,10,1;
    shift=0,0,1;
    abc=0.15,0.15,0.15;
    nm=20; nl=15;
end;
$ Bodies
with body1; name="Pendulum"; igrobj=1; 
  m=1; ixx=0.1; iyy=0.1; izz=0.1; 

with end;
