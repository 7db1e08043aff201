// Overlay of the drawn image over the background under it, for the overlay draw mode.
// s0 is the image (times the draw colour), s1 the copy of the background; both premultiplied.
// The result replaces the destination, so it is the whole source-over composite.

sampler Image : register(s0);
sampler Background : register(s1);

float4 PS(float4 color : COLOR0, float2 imageUV : TEXCOORD0, float2 backUV : TEXCOORD1) : COLOR0
{
    float4 s = tex2D(Image, imageUV) * color;
    float4 b = tex2D(Background, backUV);

    // Overlay in premultiplied terms: where the background is dark (2cb <= ab) multiply, else screen.
    float3 multiplied = 2 * s.rgb * b.rgb;
    float3 screened = s.a * b.a - 2 * (b.a - b.rgb) * (s.a - s.rgb);
    float3 blended = 2 * b.rgb <= b.a ? multiplied : screened;

    float3 rgb = s.rgb * (1 - b.a) + b.rgb * (1 - s.a) + blended;
    return float4(rgb, s.a + b.a - s.a * b.a);
}
