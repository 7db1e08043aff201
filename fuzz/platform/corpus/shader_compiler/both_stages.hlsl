float4x4 ProjMatrix;
float Clock = 0.5;
sampler S : register(s0);
float4 VS(float4 p : POSITION) : POSITION { return mul(p, ProjMatrix); }
float4 PS(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    float4 t = tex2D(S, uv) * c;
    if (t.a > Clock) { t.rgb = frac(t.rgb * 3); } else t = lerp(t, 1, sin(Clock));
    t.xy += step(0.5, uv) * pow(abs(t.zw), 2);
    return float4(t.rgb, dot(t, 0.25)) + mul(ProjMatrix, t);
}
