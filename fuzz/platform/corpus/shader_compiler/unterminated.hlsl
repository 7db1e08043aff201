/* open comment
float4 PS() : COLOR { return 0; }