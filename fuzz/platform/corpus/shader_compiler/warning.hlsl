float3 A = {1,2,3};
float4 PS(float4 c : COLOR) : COLOR {
 float3 v = c; return v.xyzz * A.x + max(min(c, 1), 0) - sqrt(cos(c)); }
