$ language table used by the lookup tests
   $ an indented comment

  	 
5=five80700=eighty thousand seven hundred
10000=last of block 0
10001=first of block 1100000=last of block 9
100001=beyond the table
0=zero
-3=negative
1.5=not whole
abc=not a number
=no number
7 no equals sign
  12 =  two blanks 
	+13	=  "after blanks"
14=A\nB
15="quoted"
16="open
17=close"
18=""
19="
20=a=b=c
21=first
21=second
22=Größe тест
23=\n\n-\\n
24=$ not a comment
25="%s" is not a model folder: a name of letters, digits and "_"
26=Invalid number "%s"
27=""%s" wrapped"
28=""%s" is not a model folder: a name of letters, digits and "_""
29="Invalid number "%s""