with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; 
with images;
  OBJECT;
    name="Cube";
   BAR;
    material=14540253,16777215,0,0,10,1;
    discret=1;
    box=1,1,1;
end;
$ Bodies
with body1; name="Cube"; igrobj=1; 
  m=1; ixx=0.1; iyy=0.1; izz=0.1; 

with end;
